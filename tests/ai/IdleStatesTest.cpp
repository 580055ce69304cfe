/*
 * Steps the WaitingForTime, Celebrating and Idling states through a bare parent state and judges
 * them by the requests their soldier leaves behind. Each test takes an AI soldier from a fresh
 * kit, hands a new state over to the parent and calls changeSubState once per AI step: passing the
 * same state again carries it on, passing nullptr leaves it. Requests are compared as text, so a
 * changed number format fails here too.
 */
#include "ai/FighterAi.h"
#include "ai/states/Celebrating.h"
#include "ai/states/Idling.h"
#include "ai/states/WaitingForTime.h"
#include "config/CharacterAiSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "tests/support/AiKit.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace FighterAiStates;
using TestSupport::AiKit;

namespace {

using TestSupport::AI_STEP;
using TestSupport::SPOT;

using Parent = TestSupport::ParentState;

TEST(WaitingForTime, OneSecondEndsInTheTwelfthUpdateAndCrouchesMeanwhile) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Parent parent(&kit.game);
    WaitingForTime* waiting = parent.addSubState(std::make_unique<WaitingForTime>(ai));
    waiting->setCrouch(true);
    int updates = 0;
    // The check follows the call because the parent runs nothing before the first changeSubState.
    // The cap of 100 turns a wait that never ends into a wrong count instead of a hang.
    do {
        parent.changeSubState(waiting, AI_STEP, false);
        ++updates;
    } while (parent.activeSubState() && updates < 100);
    EXPECT_EQ(updates, 12);
    // The whole list is compared, so a crouch asked for again in each update would fail.
    EXPECT_EQ(kit.requests(ai->getCharacter()), (std::vector<std::string>{"setCrouch 1", "setCrouch 0"}));
}

// Default stream formatting prints 35.0f as "35" and keeps six significant digits; the result must
// match the recorded requests letter by letter.
std::string words(const Ogre::Vector3& v) {
    std::ostringstream out;
    out << v.x << " " << v.y << " " << v.z;
    return out.str();
}

// A winner fires 10 ahead of his aim for 1 to 4 s, only with a weapon that
// has a celebration and rounds in it; otherwise he stabs once.
TEST(Celebrating, WinnersFireInTheAirOnlyWithAWeaponMadeForIt) {
    struct Case {
        bool animation;
        int32_t rounds;
        bool fires;
    } cases[] = {{true, 30, true}, {false, 30, false}, {true, 0, false}};
    for (const Case& c : cases) {
        AiKit kit;
        // Probabilities of 1 and 0 take chance out of the choice; only the delay and the length of
        // fire still vary.
        kit.aiSpec(0).CELEBRATING_SHOOT_PROBABILITY = 1.0f;
        kit.aiSpec(0).CELEBRATING_STAB_PROBABILITY = 1.0f;
        kit.aiSpec(0).CELEBRATING_COMMENT_PROBABILITY = 0.0f;
        WeaponSpec* rifle = kit.addWeapon("rifle");
        if (c.animation)
            rifle->stateAnimationKeys[WeaponSpec::STATE_CELEBRATE_SHOOT].push_back("celebrating");
        FighterAi* ai = kit.makeAiSoldier();
        Character* soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        std::unique_ptr<Weapon> weapon(kit.makeWeapon(rifle));
        weapon->setMagazineCount(c.rounds);
        soldier->setCurrentWeapon(weapon.get());
        Parent parent(&kit.game);
        Celebrating* celebrating = parent.addSubState(std::make_unique<Celebrating>(ai));
        // 3 s of delay and 4 s of fire at most.
        for (int i = 0; i < 80; ++i)
            parent.changeSubState(celebrating, AI_STEP, false);
        // Worked out once after the run and compared with each shot, so the soldier must neither
        // move nor turn while he celebrates.
        const std::string aimed = "fire 1 " + words(soldier->getPosition() + 10.0f * soldier->getAimDirection());
        int fired = 0, stabs = 0;
        for (const std::string& request : kit.requests(soldier)) {
            if (request.rfind("fire 1", 0) == 0) {
                EXPECT_EQ(request, aimed);
                ++fired;
            }
            stabs += request == "setStab 1";
        }
        if (c.fires) {
            // Each "fire 1" request stands for one AI step, so the count times AI_STEP is the time
            // under fire. The upper bound allows one step more because fire can end only on a
            // step.
            EXPECT_GE(fired * AI_STEP, 1.0f);
            EXPECT_LE(fired * AI_STEP, 4.0f + AI_STEP);
            EXPECT_EQ(kit.requests(soldier).back(), "fire 0 0 0 0");
        } else {
            EXPECT_EQ(fired, 0);
        }
        // With the animation but an empty magazine, the third case, he neither fires nor stabs.
        EXPECT_EQ(stabs, c.animation ? 0 : 1);
        // The weapon is destroyed before the kit, so the soldier must let go of it first.
        soldier->setCurrentWeapon(nullptr);
    }
}

// The soldier looks at nearby fighting, else where the alarm came from,
// else (with no base around) 20 ahead; the look point lies on the ground.
TEST(Idling, TheLookPointIsTheLikeliestThreat) {
    struct Case {
        bool combat;
        bool alarm;
        // None: 20 ahead along the aim.
        const Ogre::Vector3* look;
    };
    const Ogre::Vector3 fight(35.0f, 0.0f, 60.0f), alarm(50.0f, 0.0f, 45.0f);
    // The first row sets both sources and expects the fight, which fixes their order. The events
    // below lie at heights 1 and 2, the expected points at 0.
    const Case cases[] = {{true, true, &fight}, {false, true, &alarm}, {false, false, nullptr}};
    for (const Case& c : cases) {
        AiKit kit;
        FighterAi* ai = kit.makeAiSoldier();
        Character* soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        if (c.combat)
            kit.game.getBlockGrid().addCombatEvent(Ogre::Vector3(35.0f, 1.0f, 60.0f), nullptr, 1, 1);
        if (c.alarm)
            ai->setAlarmPosition(Ogre::Vector3(50.0f, 2.0f, 45.0f));
        Parent parent(&kit.game);
        Idling* idling = parent.addSubState(std::make_unique<Idling>(ai));
        parent.changeSubState(idling, AI_STEP, false);
        EXPECT_TRUE(ai->getWantsCrouch());
        Ogre::Vector3 ahead = soldier->getAimDirection();
        ahead.y = 0.0f;
        // The aim is flattened before it is normalised, so the point is a full 20 away however
        // steeply he aims.
        const Ogre::Vector3 look = c.look ? *c.look : SPOT + 20.0f * ahead.normalisedCopy();
        EXPECT_EQ(kit.requests(soldier).back(), "aim 1 " + words(look));
        parent.changeSubState(nullptr, AI_STEP, false);
        EXPECT_FALSE(ai->getWantsCrouch());
        EXPECT_EQ(kit.requests(soldier).back(), "aim 0 0 0 0");
    }
}

}  // namespace
