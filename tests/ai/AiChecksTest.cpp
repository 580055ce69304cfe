/*
 * Checks what a soldier's AI perceives and can reach: enemies in sight, the sound of fire,
 * comrades to heal and targets for a stab. The fixture puts one AI soldier on a fixed spot as
 * leader of a squad, and the helpers add soldiers, weapons and boxes around him. A character
 * counts as present through its own position, its block and the game's list, so the helpers set
 * all three together. Shots become audible only as the shooter is updated, which is why the tests
 * fire, run the shooter for some updates and then ask.
 */
#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::AiKit;

namespace {

// Sixty updates make a second, so 6 updates are 0.1 s and 18 are 0.3 s; the update counts in the
// tests rely on this.
const float UPDATE = 1.0f / 60.0f;

// An AI soldier of faction 0 in the middle of the map looking along +z,
// with soldiers and boxes placed around him.
class AiChecksTest : public ::testing::Test {
protected:
    // The squad is the fixture's own, not one from the game's registry, so it has to be bound by
    // hand to the game, to its leader and to the AI.
    AiChecksTest() {
        kit.game.setDayAngle(Ogre::Math::PI);
        rifle = kit.addWeapon("rifle.weapon");
        ai = kit.makeAiSoldier(0);
        soldier = ai->getCharacter();
        place(soldier, SPOT);
        team.setGame(&kit.game);
        team.setLeader(soldier);
        ai->setTeamInfo(&team);
    }
    // The squad and the boxes are destroyed before the kit, while the AI and the blocks still
    // point at them. Those links are cut here, as is the game's list of the placed characters.
    ~AiChecksTest() override {
        ai->setTeamInfo(nullptr);
        GameTestAccess::characters(kit.game).clear();
        for (WorldBlock* block : kit.game.getBlockGrid().getWorldBlocks())
            block->clearStaticContent();
    }

    // The position must lie on the grid, as the block found for it is used unchecked.
    void place(Character* character, const Ogre::Vector3& position) {
        character->setPosition(position);
        kit.game.getBlockGrid().getBlockAt(position)->addCharacter(character);
        GameTestAccess::characters(kit.game).push_back(character);
    }
    // The faction is set on the person before a body is made for him.
    Fighter* soldierAt(const Ogre::Vector3& position, int32_t faction) {
        Person* person = kit.makePerson();
        person->setFactionId(faction);
        Fighter* other = kit.makeSoldier(person);
        // Every animation its states may ask for while it is updated.
        other->setAnimationTable(&TestSupport::getFullAnimationTable());
        place(other, position);
        return other;
    }
    void arm(Character* character, WeaponSpec* spec) {
        Weapon* weapon = kit.makeWeapon(spec);
        character->setPrimaryWeapon(weapon);
        character->setCurrentWeapon(weapon);
    }
    // A box 4 wide, 0.5 deep and 5 tall centred on the ground point.
    StaticObject* tallBox(const Ogre::Vector3& at, float transparency) {
        objects.emplace_back(new StaticObject(&kit.game));
        // The fixture keeps ownership; the block receives only a plain pointer.
        StaticObject* box = objects.back().get();
        box->setShapeType(StaticObject::SHAPE_BOX);
        box->setLocalBox(Ogre::AxisAlignedBox(-2.0f, -2.5f, -0.25f, 2.0f, 2.5f, 0.25f));
        // The local box reaches from -2.5 to 2.5 in height around its centre, so lifting it by 2.5
        // puts its underside on the ground and its top at 5.
        Ogre::Matrix4 transform;
        transform.makeTrans(at + Ogre::Vector3(0.0f, 2.5f, 0.0f));
        box->setTransform(transform, false);
        box->setTransparency(transparency);
        kit.game.getBlockGrid().getBlockAt(at)->addStaticObject(box);
        return box;
    }
    void run(Character* character, int32_t updates) {
        for (int32_t i = 0; i < updates; ++i)
            character->update(UPDATE);
    }

    const Ogre::Vector3 SPOT{145.0f, 0.0f, 145.0f};
    // Declared before the squad and the boxes so that it is destroyed after them.
    AiKit kit;
    WeaponSpec* rifle = nullptr;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    TeamInfo team;
    std::vector<std::unique_ptr<StaticObject>> objects;
};

TEST_F(AiChecksTest, EnemiesInSightCountUnlessHiddenOrTheMatchIsOver) {
    // The enemy stands 10 ahead, well within the search range of 30, and the box later goes
    // halfway between at 5.
    soldierAt(SPOT + Ogre::Vector3(0, 0, 10), 1);
    EXPECT_TRUE(checkForEnemies(&kit.game, ai, 30.0f));
    GameTestAccess::gameOver(kit.game) = true;
    EXPECT_FALSE(checkForEnemies(&kit.game, ai, 30.0f));
    // Taken back because a finished match would make the checks below fail whatever the box does.
    GameTestAccess::gameOver(kit.game) = false;

    // A tall box between them hides the enemy only while it stops 0.9 of
    // the fire.
    StaticObject* box = tallBox(SPOT + Ogre::Vector3(0, 0, 5), 0.11f);
    EXPECT_TRUE(checkForEnemies(&kit.game, ai, 30.0f));
    // Transparency 0.11 stops 0.89 of the fire and leaves the enemy seen; 0.1 stops 0.9, which is
    // just enough to hide him.
    box->setTransparency(0.1f);
    EXPECT_FALSE(checkForEnemies(&kit.game, ai, 30.0f));

    // Everyone hidden: fire landing near the soldier decides, once an
    // unalarmed squad has heard it.
    Fighter* shooter = soldierAt(SPOT + Ogre::Vector3(-10, 0, 0), 0);
    shooter->noteFired(SPOT + Ogre::Vector3(1, 0, 1));
    // The shot crosses about 11, some 0.03 s at 343 per second, and the unalarmed squad adds 0.2
    // s. After 6 updates (0.1 s) it is too early; after 18 (0.3 s) it has been heard.
    run(shooter, 6);
    EXPECT_FALSE(checkForEnemies(&kit.game, ai, 30.0f));
    run(shooter, 12);
    EXPECT_TRUE(checkForEnemies(&kit.game, ai, 30.0f));
}

TEST_F(AiChecksTest, IncomingFireIsNoticedOnceItsReportArrives) {
    struct Case {
        bool alarmed;
        int32_t updates;
        float aimedAway;
        int32_t faction;
        bool noticed;
    };
    // The report travels 34.3 in 0.1 s; an unalarmed squad takes 0.2 s
    // more.
    const Case cases[] = {
        {true, 5, 5.0f, 1, false},  {true, 7, 5.0f, 1, true},   {false, 17, 5.0f, 1, false},
        {false, 19, 5.0f, 1, true}, {true, 60, 12.0f, 1, false}, {true, 7, 5.0f, 0, true},
    };
    for (const Case& c : cases) {
        // The squad is shared by the cases, so its alarm is set anew for each one.
        team.setStatusFlag(c.alarmed);
        // Aimed in the air above a point beside the soldier, from 34.3 away.
        const Ogre::Vector3 target = SPOT + Ogre::Vector3(c.aimedAway, 27.44f, 0);
        // The offsets 20.58 and 27.44 are 0.6 and 0.8 of 34.3, which gives exactly that distance
        // while the shooter stands on the ground.
        Fighter* shooter = soldierAt(target + Ogre::Vector3(-20.58f, -27.44f, 0), c.faction);
        arm(shooter, rifle);
        shooter->noteFired(target);
        run(shooter, c.updates);
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Character* from = nullptr;
        EXPECT_EQ(ai->findIncomingFire(position, &from), c.noticed) << c.updates << " " << c.aimedAway;
        if (c.noticed) {
            // The reported point is the target moved 8 horizontally towards the shooter, its
            // height kept.
            EXPECT_LT(position.distance(target + Ogre::Vector3(-8, 0, 0)), 0.05f);
            // Fire from the soldier's own faction is noticed too, but no shooter is named.
            EXPECT_EQ(from, c.faction == 1 ? shooter : nullptr);
        } else {
            // Unnoticed fire must leave the caller's position as it was.
            EXPECT_EQ(position, Ogre::Vector3::ZERO);
        }
        // Otherwise the next case could still find this shooter and his shot in the block.
        kit.game.getBlockGrid().getBlockAt(shooter->getPosition())->removeCharacter(shooter);
    }
}

TEST_F(AiChecksTest, AMedicLeavesTendedComradesToOthers) {
    WeaponSpec* kit_ = kit.addWeapon("medikit.weapon");
    kit_->weaponClass = 5;
    kit_->characterState = 4;
    // The tool goes to the character as weapon and weapon in hand, while the amount is kept by his
    // person; both sides are needed.
    auto makeHealer = [&](Character* healer) {
        Weapon* tool = kit.makeWeapon(kit_);
        healer->setSecondaryWeapon(tool);
        healer->getPerson()->setSecondaryWeaponAmount(3);
        healer->setCurrentWeapon(tool);
    };
    makeHealer(soldier);
    EXPECT_TRUE(ai->canHeal());

    Fighter* nearOtherHealer = soldierAt(SPOT + Ogre::Vector3(3, 0, 0), 0);
    Fighter* taken = soldierAt(SPOT + Ogre::Vector3(0, 0, 4), 0);
    Fighter* free = soldierAt(SPOT + Ogre::Vector3(-8, 0, 0), 0);
    // This healer is 9 from the first wounded man and the soldier only 3, yet that man is left to
    // him. He is 20 from the free one.
    makeHealer(soldierAt(SPOT + Ogre::Vector3(12, 0, 0), 0));
    for (Character* wounded : {static_cast<Character*>(nearOtherHealer), static_cast<Character*>(taken),
                               static_cast<Character*>(free)})
        wounded->setWounded(true, Ogre::Vector3::UNIT_X);
    // The medic named here stands 26 away, so it is the handle and not his nearness that marks the
    // man as taken.
    taken->getMedicHandle() = soldierAt(SPOT + Ogre::Vector3(0, 0, 30), 0)->acquireHandle();

    Character* patient = nullptr;
    EXPECT_TRUE(ai->findWoundedToHeal(patient, false));
    EXPECT_EQ(patient, free);
    // Only those who called for a medic, when asked.
    patient = nullptr;
    EXPECT_FALSE(ai->findWoundedToHeal(patient, true));
    free->setStateFlag(2, true);
    EXPECT_TRUE(ai->findWoundedToHeal(patient, true));
    EXPECT_EQ(patient, free);
}

TEST_F(AiChecksTest, StabReachNeedsTheTargetCloseAheadAndLevel) {
    // Offsets ahead along the soldier's aim, up, and to the side; the stab
    // range is 3.5 (|dx| + |dz|).
    struct Case {
        float ahead;
        float up;
        float side;
        bool inReach;
    };
    // The limits themselves are out of reach: 2.0 ahead plus 1.5 aside makes 3.5 and fails, as
    // does a height of 2.0. A target straight behind or straight aside fails however near it is.
    const Case cases[] = {
        {3.4f, 0, 0, true}, {2.0f, 0, 1.5f, false}, {1, 1.9f, 0, true},
        {1, 2.0f, 0, false}, {-1, 0, 0, false},     {0, 0, 1, false},
    };
    const Ogre::Vector3 aim(soldier->getAimDirection().x, 0.0f, soldier->getAimDirection().z);
    const Ogre::Vector3 ahead = aim.normalisedCopy();
    const Ogre::Vector3 side(-ahead.z, 0.0f, ahead.x);
    Fighter* enemy = soldierAt(SPOT, 1);
    for (const Case& c : cases) {
        // Axis-aligned aims keep the Manhattan distances of the table.
        enemy->setPosition(SPOT + ahead * c.ahead + side * c.side + Ogre::Vector3(0, c.up, 0));
        // Starts as true so that the check below proves the call clears it, also when the target
        // is out of reach.
        bool jump = true;
        EXPECT_EQ(isInStabReach(enemy, ai, jump), c.inReach) << c.ahead << " " << c.up << " " << c.side;
        EXPECT_FALSE(jump);
    }
    enemy->setPosition(SPOT + ahead);
    ai->stabIfInReach(enemy);
    EXPECT_TRUE(soldier->isStabPressed());
}

}  // namespace
