/*
 * Checks three states built round wounds and supplies: Healing, WaitingForMedic and
 * GatheringSupplies. Each is handed to a parent state and stepped with changeSubState, while the
 * test moves soldiers and changes their condition between steps. The results are read from the
 * recorded requests and from the state left on the soldiers. For Healing that is above all the
 * patient's medic handle: it is claimed when healing starts and must be given back on the way out.
 * Request lists grow from step to step, so a test that looks at one step clears them first.
 */
#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/MedicStates.h"
#include "ai/steering/MoveTarget.h"
#include "definitions/Capacity.h"
#include "definitions/GrenadeSpec.h"
#include "items/ItemSlot.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// The fire and weapon requests, in order.
std::vector<std::string> handRequests(AiKit& kit, const Character* soldier) {
    // The matches are copied in their recorded order, so the result stays valid when the list is
    // cleared. The prefix "fire" takes in both presses and releases.
    std::vector<std::string> found;
    for (const std::string& request : kit.requests(soldier))
        if (request.rfind("fire", 0) == 0 || request.rfind("selectPrimaryWeapon", 0) == 0)
            found.push_back(request);
    return found;
}

std::string firedAt(const Ogre::Vector3& v) {
    std::ostringstream out;
    out << "fire 1 " << v.x << " " << v.y << " " << v.z;
    return out.str();
}

// A medic at the spot with a rifle and a healing item, and a wounded
// comrade along +x.
struct MedicScene {
    // Leaves the medic with the rifle in hand and the patient already set, but nothing entered
    // yet. A test places the patient before the first step, since the distance decides what the
    // medic does in it.
    explicit MedicScene(AiKit& kit) : parent(&kit.game) {
        ai = kit.makeAiSoldier();
        medic = ai->getCharacter();
        medic->setPosition(SPOT);
        rifle = kit.makeWeapon(kit.addWeapon("rifle"));
        kit_ = kit.makeWeapon(kit.addWeapon("medikit"));
        medic->setPrimaryWeapon(rifle);
        medic->setSecondaryWeapon(kit_);
        medic->setCurrentWeapon(rifle);
        patient = kit.makeSoldier();
        patient->setWounded(true, Ogre::Vector3::UNIT_X);
        healing = parent.addSubState(std::make_unique<Healing>(ai));
        healing->setPatient(patient);
    }
    // Puts the item in hand without leaving a fire or weapon request, as the cases with an empty
    // list rely on.
    void holdItem() {
        medic->setCurrentWeapon(nullptr);
        medic->setCurrentWeapon(kit_);
    }

    ParentState parent;
    FighterAi* ai = nullptr;
    Character* medic = nullptr;
    Weapon* rifle = nullptr;
    Weapon* kit_ = nullptr;
    Fighter* patient = nullptr;
    Healing* healing = nullptr;
};

TEST(Healing, TheMedicTakesHisItemNearAndUsesItCloseBy) {
    // Read in pairs, the rows bracket the distances. The item is taken at 8 but not at 12, fire is
    // released at 8 but no longer at 1.5, and the item is used at 0.9 but not at 1.5. The last row
    // has fire down already, so it is not pressed again.
    struct Case {
        float distance;
        bool itemInHand;
        bool fireDown;
        std::vector<std::string> requests;
        bool firesAtPatient;
    } cases[] = {
        {8.0f, false, false, {"selectPrimaryWeapon 0", "fire 0 0 0 0"}, false},
        {12.0f, false, false, {"fire 0 0 0 0"}, false},
        {8.0f, true, false, {"fire 0 0 0 0"}, false},
        {1.5f, true, false, {}, false},
        {0.9f, true, false, {}, true},
        {0.9f, true, true, {}, false},
    };
    for (const Case& c : cases) {
        AiKit kit;
        MedicScene scene(kit);
        scene.patient->setPosition(SPOT + Ogre::Vector3(c.distance, 0.0f, 0.0f));
        if (c.itemInHand)
            scene.holdItem();
        // Pressed on the character before the state starts; this press does not show up in the
        // list of requests.
        if (c.fireDown)
            scene.medic->fire(true, Ogre::Vector3::ZERO);
        scene.parent.changeSubState(scene.healing, AI_STEP, false);
        std::vector<std::string> expected = c.requests;
        // Added here because the text depends on where the patient was placed.
        if (c.firesAtPatient)
            expected.push_back(firedAt(scene.patient->getPosition()));
        EXPECT_EQ(handRequests(kit, scene.medic), expected) << c.distance << " " << c.itemInHand;
        // Read from the full list, since handRequests() leaves phrases out: the call has to come
        // before the weapon is changed.
        EXPECT_EQ(kit.requests(scene.medic).front(), "sayPhrase Hold on! 0 -1");
        EXPECT_EQ(scene.patient->getMedicHandle().get(), scene.medic);
        // He runs to the patient and keeps at it however near.
        EXPECT_TRUE(scene.medic->isRunPressed());
        EXPECT_EQ(scene.parent.activeSubState(), scene.healing);
    }
}

// A patient who dies ends the healing in the next step: fire released,
// the patient's medic handle cleared and the rifle back in hand.
TEST(Healing, APatientWhoDiesEndsIt) {
    AiKit kit;
    MedicScene scene(kit);
    scene.patient->setPosition(SPOT + Ogre::Vector3(0.9f, 0.0f, 0.0f));
    // With the item in hand at 0.9 the first step presses fire, so there is something to release
    // when the patient dies.
    scene.holdItem();
    scene.parent.changeSubState(scene.healing, AI_STEP, false);
    // Drops the requests of the first step, so that the list below holds just those of the ending.
    kit.requests(scene.medic).clear();
    scene.patient->getPerson()->setDead(true);
    scene.parent.changeSubState(scene.healing, AI_STEP, false);
    EXPECT_EQ(scene.parent.activeSubState(), nullptr);
    // The list is compared whole: release is asked for twice, and the rifle comes after both.
    EXPECT_EQ(handRequests(kit, scene.medic),
              (std::vector<std::string>{"fire 0 0 0 0", "fire 0 0 0 0", "selectPrimaryWeapon 1"}));
    EXPECT_TRUE(scene.patient->getMedicHandle().isEmpty());
    EXPECT_EQ(scene.healing->getPatient(), nullptr);
}

// Leaving for any reason gives the patient back; a new patient frees the
// old one, but a claim another medic made since stands.
TEST(Healing, LeavingOrChangingPatientsGivesThePatientBack) {
    AiKit kit;
    MedicScene scene(kit);
    // At 30 the medic is too far off to take out or use his item, so this step does little more
    // than claim the patient.
    scene.patient->setPosition(SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f));
    scene.parent.changeSubState(scene.healing, AI_STEP, false);
    Fighter* second = kit.makeSoldier();
    second->setWounded(true, Ogre::Vector3::UNIT_X);
    // The change is made while the state is active and takes effect at once, with no step in
    // between.
    scene.healing->setPatient(second);
    EXPECT_TRUE(scene.patient->getMedicHandle().isEmpty());
    EXPECT_EQ(second->getMedicHandle().get(), scene.medic);
    Fighter* otherMedic = kit.makeSoldier();
    // The handle is returned by reference, so the test can overwrite it as another medic's claim
    // would.
    second->getMedicHandle() = otherMedic->acquireHandle();
    // Before clearing the handle of the patient he gives up, the state has to see that it still
    // names its own medic; otherwise it would wipe out the other's claim.
    scene.healing->setPatient(scene.patient);
    EXPECT_EQ(second->getMedicHandle().get(), otherMedic);
    scene.parent.changeSubState(nullptr, AI_STEP, false);
    EXPECT_TRUE(scene.patient->getMedicHandle().isEmpty());
    EXPECT_EQ(scene.healing->getPatient(), nullptr);
    // The rifle is asked for on leaving even though the item was never taken in hand.
    EXPECT_EQ(handRequests(kit, scene.medic).back(), "selectPrimaryWeapon 1");
}

// Fire at himself for exactly one AI step, every 5 to 20 s.
TEST(WaitingForMedic, TheWoundedCallsForOneStepNowAndThen) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    soldier->setPosition(SPOT);
    ParentState parent(&kit.game);
    WaitingForMedic* waiting = parent.addSubState(std::make_unique<WaitingForMedic>(ai));
    const std::string call = firedAt(SPOT);
    std::vector<int> presses;
    std::vector<int> releases;
    for (int step = 0; step < 1000; ++step) {
        // Cleared before each step, so that whatever is found afterwards belongs to this step and
        // can be filed under its number.
        kit.requests(soldier).clear();
        parent.changeSubState(waiting, AI_STEP, false);
        for (const std::string& request : kit.requests(soldier)) {
            if (request == call)
                presses.push_back(step);
            else if (request == "fire 0 0 0 0")
                releases.push_back(step);
        }
    }
    // Without enough calls the loop below would check little or nothing.
    ASSERT_GE(presses.size(), 4u);
    for (size_t i = 0; i < presses.size(); ++i) {
        ASSERT_LT(i, releases.size());
        EXPECT_EQ(releases[i], presses[i] + 1);
        // Counts the steps spent waiting. A first press in step 59 means 60 steps, as steps count
        // from 0. For presses in steps 100 and 180 it is 180 - 100 - 1 = 79, since the step of the
        // release is the first of the new wait.
        const int since = i == 0 ? presses[0] + 1 : presses[i] - presses[i - 1] - 1;
        EXPECT_GE(since, int(5.0f / AI_STEP));
        // One step more is allowed because the wait ends on a whole step.
        EXPECT_LE(since, int(20.0f / AI_STEP) + 1);
    }
    kit.requests(soldier).clear();
    parent.changeSubState(nullptr, AI_STEP, false);
    // Leaving lets go of both the fire and the grenade button, though no grenade was thrown.
    EXPECT_EQ(kit.requests(soldier), (std::vector<std::string>{"fire 0 0 0 0", "throwGrenade 0 0 0 0"}));
}

// Half the capacity, not rounded, is enough.
TEST(GatheringSupplies, TheSoldierWalksIntoTheCrateUntilHeHoldsHalf) {
    // Half of 7 is 3.5, so 3 are too few and 4 are enough; whole-number division would make the
    // half 3 and let 3 pass. With a capacity of 0 nothing is needed, as 0 is not below 0.
    struct Case {
        int32_t amount;
        int32_t capacity;
        bool needs;
    } cases[] = {{2, 4, false}, {1, 4, true}, {3, 7, true}, {4, 7, false}, {0, 0, false}};
    for (const Case& c : cases) {
        AiKit kit;
        FighterAi* ai = kit.makeAiSoldier();
        kit.giveGrenades(ai->getCharacter(), c.amount, c.capacity);
        EXPECT_EQ(needsSupplies(ai->getCharacter()), c.needs) << c.amount << " of " << c.capacity;
    }

    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Character* soldier = ai->getCharacter();
    soldier->setPosition(SPOT);
    kit.giveGrenades(soldier, 1, 4);
    ParentState parent(&kit.game);
    GatheringSupplies* gathering = parent.addSubState(std::make_unique<GatheringSupplies>(ai));
    const Ogre::Vector3 crate = SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f);
    gathering->setTarget(crate);
    parent.changeSubState(gathering, AI_STEP, false);
    // Crates are normally steered round, which would keep him from ever reaching this one.
    EXPECT_FALSE(ai->getAvoidSupplyCrates());
    // He walks into the crate itself.
    soldier->setPosition(crate);
    parent.changeSubState(gathering, AI_STEP, false);
    // Standing on the target does not end the state; only the supplies do.
    EXPECT_EQ(parent.activeSubState(), gathering);
    EXPECT_TRUE(ai->getMoveTarget()->isActive());
    // 2 of 4 is exactly half, so the next step ends the state.
    soldier->getPerson()->setGrenadeAmount(2);
    parent.changeSubState(gathering, AI_STEP, false);
    EXPECT_EQ(parent.activeSubState(), nullptr);
    // Both changes made for the walk are undone: crates are avoided again and the move target is
    // switched off.
    EXPECT_TRUE(ai->getAvoidSupplyCrates());
    EXPECT_FALSE(ai->getMoveTarget()->isActive());
}

}  // namespace
