// The soldier model and the rifle we ship, together: the hands point the
// rifle where the soldier aims, so a pressed fire button shoots.

#include "app/Packages.h"
#include "config/DefinitionLinks.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponLoader.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/XmlText.h"
#include "world/WorldBlock.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string RIFLE_HOLD_VANILLA = "media/packages/vanilla";
// What the rifle asks of the aim before it shoots.
const float RIFLE_HOLD_AIM_CONE = 0.9f;

// Drops the height so that only headings are compared. Both inputs end up with length 1, so the
// dot product of two results is the cosine of the angle between them, and the limit of 0.9 allows
// about 26 degrees. A direction straight up or down has no heading and must not be passed.
Ogre::Vector3 rifleHoldFlat(const Ogre::Vector3& direction) {
    Ogre::Vector3 flat(direction.x, 0.0f, direction.z);
    return flat.normalisedCopy();
}

// The vanilla soldier model, the vanilla rifle and a soldier of the model
// standing on flat ground, rifle in hand and loaded.
class RifleHold : public ::testing::Test {
protected:
    // The members are built before this body runs, so the resource group and the game are ready. A
    // failed load is reported through EXPECT and set-up goes on, because the fatal ASSERT macros
    // cannot be used in a constructor.
    RifleHold() {
        TiXmlDocument model;
        TiXmlDocument animations;
        const std::string group = ContentTables::getSessionResourceGroup();
        EXPECT_TRUE(loadDocument(model, findResourcePath("soldier.xml", group)));
        EXPECT_TRUE(loadDocument(animations, findResourcePath("soldier_animations.xml", group)));
        kit.game.getContent().loadModel("soldier", model, animations);
        GameTestAccess::addMachines(kit.game, 1);
        WeaponLoader loader;
        loader.setGame(&kit.game);
        // The temporary XmlText lives until the end of this statement, so its root element can be
        // used only during the call.
        loadWeaponFile(&loader, TestSupport::XmlText("<weapon file=\"rifle.weapon\" />").root());
        bindWeaponAnimations(kit.game.getContent());
        // One weapon file is loaded here, so the rifle is expected at index 0. The test checks the
        // pointer and the key before it relies on them.
        rifle = kit.game.getContent().getWeaponSpec(0);
    }

    // The kit lets go of the game's weapon list without deleting it.
    ~RifleHold() override {
        // The soldier goes before the specs because his weapon was made from one of them. Left to
        // the member's own destructor, he would go after this body, when the specs are already
        // deleted.
        soldier.reset();
        for (WeaponSpec* spec : GameTestAccess::weaponSpecs(kit.game))
            delete spec;
        // Empties the list so that the game, which is destroyed after this body, holds no pointers
        // to the deleted specs.
        GameTestAccess::weaponSpecs(kit.game).clear();
    }

    // A fresh soldier at the block's centre, facing +z, rifle in hand.
    Fighter* makeSoldier() {
        soldier.reset(static_cast<Fighter*>(kit.game.createCharacter("soldier", 0, 0, Ogre::ColourValue::White)));
        soldier->setPerson(kit.makePerson());
        Ogre::Vector3 centre = soldier->getWorldBlock()->getCenter();
        // Above the water level.
        centre.y = 5.0f;
        soldier->setPosition(centre);
        soldier->setGroundContact(true, centre, Ogre::Vector3::UNIT_Y, nullptr);
        Weapon* weapon = kit.makeWeapon(rifle);
        // The magazine has to be full: the test waits for its count to differ from magazine_size,
        // and with fewer rounds that wait would end before the first step.
        weapon->reload();
        soldier->setPrimaryWeapon(weapon, false);
        soldier->setCurrentWeapon(weapon);
        soldier->updateWeaponHoldMode();
        return soldier.get();
    }

    // Members are built in the order of declaration and destroyed in reverse, so the capture is in
    // place before the engine, the resources and the kit start up.
    TestSupport::LogCapture capture;
    TestSupport::EngineRoot root;
    TestSupport::ResourceGroup content{
        ContentTables::getSessionResourceGroup(),
        {RIFLE_HOLD_VANILLA + "/models", RIFLE_HOLD_VANILLA + "/weapons", RIFLE_HOLD_VANILLA + "/projectiles",
         RIFLE_HOLD_VANILLA + "/textures", RIFLE_HOLD_VANILLA + "/sounds"}};
    TestSupport::SoldierKit kit{1024.0f};
    // Points into the game's weapon list; the destructor deletes it there.
    WeaponSpec* rifle = nullptr;
    std::unique_ptr<Fighter> soldier;
};

TEST_F(RifleHold, TheSoldierPointsTheRifleWhereHeAimsAndFires) {
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->key, "rifle.weapon");
    enum Stance { STANDING, CROUCHING, PRONE, WALKING };
    struct Case {
        Ogre::Vector3 aim;
        Stance stance;
    };
    const Case cases[] = {
        {Ogre::Vector3::UNIT_X, STANDING},
        {Ogre::Vector3::UNIT_Z, STANDING},
        {Ogre::Vector3::NEGATIVE_UNIT_X, STANDING},
        {Ogre::Vector3(-0.6f, 0.0f, -0.8f), CROUCHING},
        {Ogre::Vector3(0.6f, -0.1f, 0.8f), PRONE},
        {Ogre::Vector3(0.8f, 0.0f, -0.6f), WALKING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aim << " stance " << c.stance);
        Fighter* shooter = makeSoldier();
        shooter->setCrouch(c.stance == CROUCHING);
        shooter->setProne(c.stance == PRONE);
        // Gives the stance time to settle before the trigger is pressed.
        for (int32_t i = 0; i < 90; ++i)
            shooter->update(TestSupport::STEP);
        // The walker goes towards +z while his aim has z = -0.6, so the rifle has to point away
        // from the direction he walks in.
        if (c.stance == WALKING)
            shooter->setMoveDirection(Ogre::Vector3::UNIT_Z);
        Weapon* weapon = shooter->getCurrentWeapon();
        const size_t bulletsBefore = kit.game.getRegistry().getBullets().size();
        // The target lies 30 units along the aim from a point 1 above the soldier's position. With
        // aim (0.6, -0.1, 0.8) that is an offset of (18, -2, 24).
        const Ogre::Vector3 target = shooter->getPosition() + Ogre::Vector3(0.0f, 1.0f, 0.0f) + c.aim * 30.0f;
        // The button stays pressed. The loop stops at the first step that takes a round, so the
        // pose below is the one at the shot; if no shot comes within 60 steps, the magazine check
        // fails.
        shooter->fire(true, target);
        for (int32_t i = 0; i < 60 && weapon->getMagazineCount() == rifle->magazine_size; ++i)
            shooter->update(TestSupport::STEP);

        // Held in both hands, pointing along the aim.
        EXPECT_EQ(shooter->getHoldMode(), 0);
        shooter->refreshPose(true);
        const Ogre::Vector3 pointing = rifleHoldFlat(weapon->getForward());
        // Both the wanted aim and the soldier's own aim direction must agree with the rifle. A
        // rifle pointing along (1, 0, 0) for the aim (0.8, 0, -0.6) gives 0.8 and fails.
        EXPECT_GT(pointing.dotProduct(rifleHoldFlat(c.aim)), RIFLE_HOLD_AIM_CONE) << pointing;
        EXPECT_GT(pointing.dotProduct(rifleHoldFlat(shooter->getAimDirection())), RIFLE_HOLD_AIM_CONE) << pointing;
        // The shot leaves the weapon.
        EXPECT_LT(weapon->getMagazineCount(), rifle->magazine_size);
        // Compared with the count taken before firing, since the cases share one game and earlier
        // bullets may still be registered.
        EXPECT_GT(kit.game.getRegistry().getBullets().size(), bulletsBefore);
        if (c.stance == PRONE || c.stance == CROUCHING) {
            EXPECT_EQ(shooter->getStance(), c.stance == PRONE ? 5 : 3);
        }
        soldier.reset();
    }
    // Covers the log of the set-up and of the six cases together.
    for (const std::string& line : capture.lines()) {
        for (const char* severity : {"CHECK", "ERROR"})
            EXPECT_EQ(line.find(severity), std::string::npos) << line;
    }
}

}  // namespace
