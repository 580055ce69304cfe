#include "config/CharacterSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "tests/factions/SquadStage.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <functional>

using TestSupport::SquadStage;

namespace {

const Ogre::Vector3 CHAT_SPOT(145.0f, 0.0f, 145.0f);
const std::string DEFENCE = "defense dialogue 2 men";
const std::string QUIET = "wander dialogue 2 men";
const std::string WAR_WON = "peace dialogue 2 men";
const std::string VEHICLE = "vehicle dialogue 2 men";

// An attacking leader and one member side by side, neither with a move
// order; the group speaks the dialogue's lines 0 to lines - 1 in one
// variant.
struct ChatStage : SquadStage {
    ChatStage() {
        leader = soldier(CHAT_SPOT);
        member = soldier(CHAT_SPOT + Ogre::Vector3(2.0f, 0.0f, 0.0f));
        team.setLeader(leader);
        team.join(member);
        // Attackers without a move order: no defence dialogue.
        for (Character* soldier : {leader, member}) {
            soldier->getPerson()->orderMove(CHAT_SPOT, Person::ATTACK_ORDER_CLASS);
            soldier->getPerson()->clearMoveOrder();
        }
    }
    // speak(QUIET, 3) registers "wander dialogue 2 men0" to "wander dialogue 2 men2", the number
    // following the key without a space. The first number without a text ends the dialogue.
    void speak(const std::string& key, int32_t lines) {
        for (int32_t line = 0; line < lines; ++line)
            kit.spec->texts.add(key + std::to_string(line), key + " line " + std::to_string(line), 0);
    }
    // The lines each soldier said, as "step line".
    std::vector<std::string> said(const Character* soldier, int32_t step) {
        std::vector<std::string> lines;
        std::vector<std::string>& requests = this->requests(soldier);
        for (const std::string& request : requests) {
            if (request.rfind("sayPhrase ", 0) == 0)
                lines.push_back(std::to_string(step) + " " + request.substr(10));
        }
        // Clears the recorder's own list through the reference, aim requests included, so a later
        // call returns only what was said since this one.
        requests.clear();
        return lines;
    }
    Character* leader = nullptr;
    Character* member = nullptr;
};

TEST(SquadChatter, APlayerLeaderAndOneMemberNeverTalkAnAiLeaderDoes) {
    for (bool playerLeader : {true, false}) {
        ChatStage stage;
        stage.speak(QUIET, 3);
        if (playerLeader)
            stage.leader->setPlayerId(0);
        bool talked = false;
        // An AI leader has to start within 20 attempts, and the loop ends at his first start; a
        // player leader has to be refused all 20 times.
        for (int32_t attempt = 0; attempt < 20 && !talked; ++attempt) {
            stage.team.updateChatter();
            talked = stage.team.getChatter().isRunning();
        }
        EXPECT_EQ(talked, !playerLeader);
        if (talked) {
            const auto& participants = stage.team.getChatter().getParticipants();
            ASSERT_EQ(participants.size(), 2u);
            EXPECT_NE(participants[0].get(), participants[1].get());
            // The first chosen speaks line 0 at once, whoever he is.
            EXPECT_EQ(stage.said(participants[0].get(), 0),
                      std::vector<std::string>{"0 " + QUIET + "0 0 0"});
        }
        stage.leader->setPlayerId(-1);
    }
}

// The first case that applies: a moving vehicle (its first tag with a
// dialogue of its own), defence, a quiet area, the war won, else nothing.
TEST(SquadChatter, TheSquadsSituationChoosesTheDialogue) {
    struct Case {
        const char* name;
        std::function<void(ChatStage&, Vehicle&)> situation;
        std::string key;
        bool vehicleOnly;
        bool mustStayClose;
    } cases[] = {
        {"moving vehicle",
         [](ChatStage&, Vehicle& car) { TestSupport::VehicleKit::setVelocity(car, Ogre::Vector3(0.02f, 0, 0)); },
         VEHICLE + " tag=tank", true, false},
        {"still vehicle, defending", [](ChatStage& s, Vehicle&) { s.leader->getPerson()->orderHold(); }, DEFENCE,
         false, true},
        {"defending", [](ChatStage& s, Vehicle&) { s.leader->getPerson()->orderHold(); }, DEFENCE, false, true},
        {"quiet", [](ChatStage&, Vehicle&) {}, QUIET, false, false},
        {"war won",
         [](ChatStage& s, Vehicle&) {
             s.kit.game.createBase(CHAT_SPOT, Ogre::Vector3(20, 0, 20), "base", "base", -1, true);
             s.kit.game.getRegistry().getFaction(1)->setActive(false);
         },
         WAR_WON, false, true},
        {"fighting goes on",
         [](ChatStage& s, Vehicle&) {
             // The same base as in the case before, but faction 1 stays active: the area is not
             // quiet and the war is not won, so nothing is said.
             s.kit.game.createBase(CHAT_SPOT, Ogre::Vector3(20, 0, 20), "base", "base", -1, true);
         },
         "", false, false},
    };
    for (const Case& c : cases) {
        ChatStage stage;
        TestSupport::VehicleKit vehicles;
        VehicleSlot driver, passenger;
        passenger.type = VehicleSlot::PASSENGER;
        VehicleSpec& spec = vehicles.defineWithSeats({driver, passenger});
        // The order of the tags decides: "jeep" gets no dialogue below, "tank" is the first that
        // has one, and "car" has one but comes later.
        spec.tagNames = {"jeep", "tank", "car"};
        Vehicle& car = vehicles.spawn(&stage.kit.game, spec, CHAT_SPOT);
        // The case's name decides who sits in the car: without "vehicle" in it the car stands
        // there empty. Renaming a case can therefore change what it tests.
        if (std::string(c.name).find("vehicle") != std::string::npos) {
            stage.leader->setVehicle(&car, 0);
            stage.member->setVehicle(&car, 1);
        }
        for (const std::string& key : {DEFENCE, QUIET, WAR_WON, VEHICLE, VEHICLE + " tag=tank", VEHICLE + " tag=car"})
            stage.speak(key, 2);
        c.situation(stage, car);
        stage.team.updateChatter();
        const SquadChatter& chatter = stage.team.getChatter();
        EXPECT_EQ(chatter.isRunning(), !c.key.empty()) << c.name;
        if (chatter.isRunning()) {
            EXPECT_EQ(chatter.getDialogueKey(), c.key) << c.name;
            EXPECT_EQ(chatter.isVehicleOnly(), c.vehicleOnly) << c.name;
            EXPECT_EQ(chatter.mustStayClose(), c.mustStayClose) << c.name;
        }
        stage.team.getChatter().stop();
        // vehicles is declared after stage and so destroyed before it; both soldiers leave their
        // seats first, so that neither still refers to the car.
        stage.leader->setVehicle(nullptr, -1);
        stage.member->setVehicle(nullptr, -1);
    }
}

// Lines 0 to 3: four lines 3.0 s apart, the speakers taking turns from the
// first chosen; each looks at the pair's middle. Then the dialogue ends.
TEST(SquadChatter, TheSpeakersTakeTurnsUntilTheLinesRunOut) {
    ChatStage stage;
    stage.speak(DEFENCE, 4);
    stage.leader->getPerson()->orderHold();
    stage.team.updateChatter();
    ASSERT_TRUE(stage.team.getChatter().isRunning());
    Character* first = stage.team.getChatter().getParticipants()[0].get();
    Character* second = stage.team.getChatter().getParticipants()[1].get();
    std::vector<std::string> lines[2];
    int32_t lastStep = 0;
    // The pair stands at x 145 and 147, so the middle is at 146. This has to come before the first
    // said(), which clears the record.
    EXPECT_EQ(stage.requests(first).back(), "aim 1 146 0 145");
    // Step 0 makes no update and collects the line spoken at the start. The bound of 130 steps,
    // 13.0 s, lies beyond the expected 12.0 s and keeps an endless dialogue from hanging the test.
    for (int32_t step = 0; step <= 130 && stage.team.getChatter().isRunning(); ++step) {
        if (step > 0)
            stage.team.getChatter().update(0.1f);
        for (int32_t i = 0; i < 2; ++i) {
            for (const std::string& line : stage.said(i == 0 ? first : second, step))
                lines[i].push_back(line.substr(line.find(' ') + 1));
        }
        lastStep = step;
    }
    EXPECT_EQ(lines[0], (std::vector<std::string>{DEFENCE + "0 0 0", DEFENCE + "2 0 0"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{DEFENCE + "1 0 0", DEFENCE + "3 0 0"}));
    EXPECT_FALSE(stage.team.getChatter().isRunning());
    // The fifth line would have come after four intervals.
    EXPECT_GE(lastStep, 120);
    // Four intervals of 3.0 s are 120 steps of 0.1 s; the four steps more leave room for rounding
    // in the summed floats.
    EXPECT_LE(lastStep, 124);
    EXPECT_TRUE(stage.team.getChatter().getParticipants().empty());
}

// In a defence, a guarding soldier, one with a move order or one 15 away
// ends the dialogue when his turn comes, without a word.
TEST(SquadChatter, ASpeakerWhoMayNotStayEndsTheDefenceDialogue) {
    const std::function<void(Character*)> changes[] = {
        [](Character* c) { c->setStateFlag(12, true); },
        [](Character* c) { c->getPerson()->orderMove(c->getPosition(), Person::DEFEND_ORDER_CLASS); },
        [](Character* c) { c->setPosition(CHAT_SPOT + Ogre::Vector3(0.0f, 0.0f, 15.0f)); },
    };
    for (size_t i = 0; i < 3; ++i) {
        ChatStage stage;
        stage.speak(DEFENCE, 4);
        stage.leader->getPerson()->orderHold();
        stage.team.updateChatter();
        ASSERT_TRUE(stage.team.getChatter().isRunning());
        Character* second = stage.team.getChatter().getParticipants()[1].get();
        changes[i](second);
        for (int32_t step = 0; step < 40; ++step)
            stage.team.getChatter().update(0.1f);
        EXPECT_FALSE(stage.team.getChatter().isRunning()) << i;
        EXPECT_TRUE(stage.said(second, 0).empty()) << i;
        second->setStateFlag(12, false);
    }
}

TEST(SquadChatter, ADialogueWithoutLineZeroStopsAtOnce) {
    ChatStage stage;
    stage.leader->getPerson()->orderHold();
    stage.speak(QUIET, 3);
    stage.team.updateChatter();
    EXPECT_FALSE(stage.team.getChatter().isRunning());
    EXPECT_TRUE(stage.team.getChatter().getParticipants().empty());
    // A defence dialogue demands closeness while it runs, so false here means that no such demand
    // outlasts the stop.
    EXPECT_FALSE(stage.team.getChatter().mustStayClose());
}

}  // namespace
