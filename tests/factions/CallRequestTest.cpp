/*
 * Exercises a faction's queue of calls and the life of one request: start reports phase 0, and
 * updates then carry it past its acknowledgement, launch and spawn times, where it reports phases,
 * shows comments, plays effects and sounds and runs commands. CallStage plugs recording objects
 * into the game, so a test steps the queue, or a lone request, and then drains what was recorded.
 * A pointer to a queued request dies in the step that completes the call. The last tests cover the
 * binary form, the aiming of a round's shots and the choice of an enabled instance key.
 */
#include "core/RandomGenerator.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/CallRequest.h"
#include "items/CallSpec.h"
#include "tests/factions/FactionStage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/RecordingEffectSystem.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using TestSupport::FactionStage;
using TestSupport::hexWords;

namespace {

// A faction stage with calls in the game's list, a recording effect system,
// sound output and interaction, and a clock stepped as the match steps it.
struct CallStage : FactionStage {
    // The game takes plain pointers to the members declared below, and a test reads back from them
    // what a call played.
    CallStage() {
        GameTestAccess::effectSystem(game) = &effects;
        GameTestAccess::auralManager(game) = &aural;
        GameTestAccess::interaction(game) = &interaction;
    }
    ~CallStage() {
        // Members of this struct are destroyed before the base stage, so the game lets go of the
        // effect system and the sound output first.
        GameTestAccess::effectSystem(game) = nullptr;
        GameTestAccess::auralManager(game) = nullptr;
    }
    // The game holds addresses of this object's own members, which a copy would not carry over.
    CallStage(const CallStage&) = delete;
    CallStage& operator=(const CallStage&) = delete;

    // A call of the loader's defaults with its comments; owned by the game.
    CallSpec& addCall(int32_t rounds) {
        CallSpec* call = new CallSpec();
        // The slot is the index the call will have in the game's list, so it must be read before
        // the push below: the fifth call gets slot 4.
        call->slot = int32_t(GameTestAccess::callSpecs(game).size());
        call->notifyMetagame = true;
        call->acknowledgeComment = "ack";
        call->launchComment = "launch";
        for (int32_t i = 0; i < rounds; ++i) {
            CallRound round;
            round.spawnComment = "splash";
            // Effect 11 and sound key 0 show up at the launch and sound key 1 at the spawn, which
            // lets a test tell the two moments apart.
            round.launchEffects.add(EffectTableEntry{0, true, 11, -1});
            round.sounds.add(SoundEntry{0, 20, -1.0f, 1.0f});
            round.sounds.add(SoundEntry{1, 21, -1.0f, 1.0f});
            call->rounds.push_back(round);
        }
        GameTestAccess::callSpecs(game).push_back(call);
        return *call;
    }
    CallRequest* request(CallSpec* call, Faction* faction, Person* requester = nullptr) {
        auto made = std::make_unique<CallRequest>();
        // Taken before ownership moves to the faction; it stays valid until the queue deletes the
        // request.
        CallRequest* raw = made.get();
        // Starting already reports phase 0, before the request is queued and without any update.
        made->start(&game, faction, Ogre::Vector3(100.0f, 0.0f, 50.0f), call, requester);
        faction->addCallRequest(std::move(made));
        return raw;
    }
    // The phases reported since the last call.
    std::vector<int32_t> takePhases() {
        std::vector<int32_t> phases;
        for (const auto& event : link.callEvents)
            phases.push_back(event.phase);
        link.callEvents.clear();
        return phases;
    }
    std::vector<std::string> takeMessages() {
        std::vector<std::string> messages;
        // The swap leaves the HUD's list empty, so a later call returns what has been shown since
        // this one.
        messages.swap(hud.messages);
        return messages;
    }

    TestSupport::RecordingEffectSystem effects;
    TestSupport::RecordingAuralManager aural;
    Interaction interaction{&game};
};

typedef std::vector<int32_t> Phases;
typedef std::vector<std::string> Messages;

}  // namespace

TEST(CallQueue, ServesTheFrontRequestAndCountsIdleTime) {
    CallStage stage;
    Faction& faction = *stage.factions[0];
    CallSpec& call = stage.addCall(1);
    Person* requester = stage.game.getRegistry().createPerson();

    // With nothing queued, each update adds its step to the idle time: 1.0 + 0.5 = 1.5.
    faction.updateCallRequests(1.0f);
    faction.updateCallRequests(0.5f);
    EXPECT_FLOAT_EQ(faction.getCallIdleTime(), 1.5f);

    CallRequest* first = stage.request(&call, &faction, requester);
    EXPECT_EQ(faction.getCallIdleTime(), 0.0f);
    faction.updateCallRequests(3.0f);
    CallRequest* second = stage.request(&call, &faction, requester);
    // A new request restarts the idle time while others wait.
    EXPECT_EQ(faction.getCallIdleTime(), 0.0f);
    // Each live request holds one handle to its requester on top of a count of 2: 4 with two
    // requests, 3 with one, 2 once the queue is cleared.
    EXPECT_EQ(requester->acquireHandle().getCount(), 4);

    // The second request waits at 0 while the first, already 3 s along, gets to 3 + 4 = 7 s. Its
    // default spawn time of 8 s falls in the step after this loop.
    for (int step = 0; step < 4; ++step) {
        faction.updateCallRequests(1.0f);
        EXPECT_EQ(second->getElapsed(), 0.0f);
    }
    EXPECT_EQ(first->getElapsed(), 7.0f);
    // The step in which the first is done deletes it; its handle goes.
    faction.updateCallRequests(1.0f);
    ASSERT_EQ(faction.getCallRequests().size(), 1u);
    EXPECT_EQ(faction.getCallRequests().front().get(), second);
    // The step that finishes the front request is used up by it; the next request first moves at
    // the following update.
    EXPECT_EQ(second->getElapsed(), 0.0f);
    EXPECT_EQ(requester->acquireHandle().getCount(), 3);
    faction.updateCallRequests(1.0f);
    EXPECT_EQ(second->getElapsed(), 1.0f);
    EXPECT_EQ(faction.getCallIdleTime(), 0.0f);

    // Two requests are queued again, so clearing must give back two handles at once, from 4 to 2.
    stage.request(&call, &faction, requester);
    faction.clearCallRequests();
    EXPECT_TRUE(faction.getCallRequests().empty());
    EXPECT_EQ(requester->acquireHandle().getCount(), 2);

    // The match's reset keeps the queue and restarts the idle time.
    stage.request(&call, &faction);
    faction.updateCallRequests(1.0f);
    faction.reset();
    EXPECT_EQ(faction.getCallRequests().size(), 1u);
    stage.game.getRegistry().deletePerson(requester);
}

// Steps of 1 s run against the default times, counted from the start of the call: acknowledgement
// at 1, launch at 5, spawn at 8.
TEST(CallRequest, TimelineOfADefaultRound) {
    CallStage stage;
    Faction& faction = *stage.factions[0];
    CallSpec& call = stage.addCall(1);
    CallRequest* request = stage.request(&call, &faction);
    EXPECT_EQ(stage.takePhases(), Phases{0});
    EXPECT_EQ(stage.link.callEvents.size(), 0u);

    faction.updateCallRequests(1.0f);
    EXPECT_EQ(stage.takePhases(), Phases{1});
    // The recorded text joins the comment with a number, which is 3 for the acknowledgement and -1
    // for the launch and spawn comments.
    EXPECT_EQ(stage.takeMessages(), Messages{"ack | 3.000000"});
    for (int step = 2; step <= 4; ++step)
        faction.updateCallRequests(1.0f);
    EXPECT_TRUE(stage.takePhases().empty());
    EXPECT_TRUE(stage.effects.played.empty());

    faction.updateCallRequests(1.0f);
    EXPECT_EQ(stage.takePhases(), Phases{2});
    EXPECT_EQ(stage.takeMessages(), Messages{"launch | -1.000000"});
    ASSERT_EQ(stage.effects.played.size(), 1u);
    EXPECT_EQ(stage.effects.played[0].effectId, 11);
    EXPECT_EQ(stage.effects.played[0].position, request->getPosition());
    EXPECT_EQ(stage.effects.played[0].direction, Ogre::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(stage.effects.played[0].colour, Ogre::ColourValue::White);
    EXPECT_EQ(stage.aural.playedKeys(), std::vector<int>{0});

    faction.updateCallRequests(1.0f);
    faction.updateCallRequests(1.0f);
    // At 7 s the call still waits for its spawn. The step to 8 s plays the spawn sound, shows the
    // comment, reports phase 3 and takes the request out of the queue.
    EXPECT_EQ(faction.getCallRequests().size(), 1u);
    faction.updateCallRequests(1.0f);
    EXPECT_EQ(stage.aural.playedKeys(), (std::vector<int>{0, 1}));
    EXPECT_EQ(stage.takeMessages(), Messages{"splash | -1.000000"});
    EXPECT_EQ(stage.takePhases(), Phases{3});
    EXPECT_TRUE(faction.getCallRequests().empty());
}

TEST(CallRequest, PhasesThatShareAStep) {
    struct Case {
        const char* name;
        int32_t rounds;
        float acknowledgeTime;
        float launchTime;
        float spawnTime;
        Phases phases;
        Messages messages;
    };
    // The times count from the start of the call, not from the phase before: in the second case
    // the spawn at 1 shares the step with the acknowledgement at 1. In the last case the step
    // reaches the launch at 1 but not the spawn at 2, so phase 3 is missing.
    const Case cases[] = {
        // Without rounds the acknowledging step ends the call.
        {"no rounds", 0, 1.0f, 0.0f, 0.0f, {0, 1, 3}, {"ack | 3.000000"}},
        // A launch at 0 counts as crossed in the first step, and the rounds
        // go on in the acknowledging step.
        {"all in one", 1, 1.0f, 0.0f, 1.0f, {0, 1, 2, 3}, {"ack | 3.000000", "launch | -1.000000", "splash | -1.000000"}},
        {"acknowledged at 0", 1, 0.0f, 1.0f, 2.0f, {0, 1, 2}, {"ack | 3.000000", "launch | -1.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallStage stage;
        Faction& faction = *stage.factions[0];
        CallSpec& call = stage.addCall(c.rounds);
        call.acknowledgeTime = c.acknowledgeTime;
        for (CallRound& round : call.rounds) {
            round.launchTime = c.launchTime;
            round.spawnTime = c.spawnTime;
        }
        stage.request(&call, &faction);
        // A single step of 1 s; the phases it crosses must come out one by one and in order.
        faction.updateCallRequests(1.0f);
        EXPECT_EQ(stage.takePhases(), c.phases);
        EXPECT_EQ(stage.takeMessages(), c.messages);
    }
}

// A call whose definition does not notify the metagame still reaches the
// link at every phase (a link counting the battle sees its launch), and the
// link sends none of them.
TEST(CallRequest, EveryCallReachesTheLinkButOnlyNotifyingOnesAreSent) {
    for (bool notify : {false, true}) {
        CallStage stage;
        Faction& faction = *stage.factions[0];
        CallSpec& call = stage.addCall(1);
        call.notifyMetagame = notify;
        stage.request(&call, &faction);
        // Eight steps of 1 s reach the default spawn time and with it the last phase.
        for (int step = 0; step < 8; ++step)
            faction.updateCallRequests(1.0f);
        EXPECT_EQ(stage.takePhases(), (Phases{0, 1, 2, 3})) << notify;
        // With a start position of 0, rfind can match at the very beginning alone, so this counts
        // the texts that open with the call event tag and passes over whatever else was sent.
        const auto calls = std::count_if(stage.link.sent.begin(), stage.link.sent.end(), [](const std::string& text) {
            return text.rfind("<call_event ", 0) == 0;
        });
        EXPECT_EQ(calls, notify ? 4 : 0);
    }
}

// Both rounds have the same default times, so they launch together at 5 s and spawn together at 8
// s. Effects, sounds and spawn comments come once per round, but phases 2 and 3 and the launch
// comment once per call.
TEST(CallRequest, OnlyTheFirstRoundAnnouncesItsLaunch) {
    CallStage stage;
    Faction& faction = *stage.factions[0];
    CallSpec& call = stage.addCall(2);
    stage.request(&call, &faction);
    for (int step = 0; step < 8; ++step)
        faction.updateCallRequests(1.0f);
    EXPECT_EQ(stage.takePhases(), (Phases{0, 1, 2, 3}));
    EXPECT_EQ(stage.effects.played.size(), 2u);
    EXPECT_EQ(stage.aural.playedKeys(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(stage.takeMessages(), (Messages{"ack | 3.000000", "launch | -1.000000", "splash | -1.000000",
                                              "splash | -1.000000"}));
}

TEST(CallRequest, ClientsAndOtherFactionsStayQuiet) {
    CallStage stage;
    CallSpec& call = stage.addCall(1);
    // The first command shows that it ran by setting the win timer to 42. The second is cut short
    // and may cost no more than a warning: the call still goes through to phase 3.
    call.rounds[0].commands.push_back("<command class=\"set_game_timer\" time=\"42\" />");
    call.rounds[0].commands.push_back("<command class=");

    // Another faction's call: reported and carried out, not announced.
    Faction& other = *stage.factions[1];
    stage.request(&call, &other);
    for (int step = 0; step < 8; ++step)
        other.updateCallRequests(1.0f);
    EXPECT_EQ(stage.takePhases(), (Phases{0, 1, 2, 3}));
    EXPECT_TRUE(stage.takeMessages().empty());
    EXPECT_EQ(stage.game.getGameWinTimer(), 42.0f);
    EXPECT_TRUE(stage.capture.contains("WARNING, call round command does not parse, skipped: <command class="));

    // A mirroring client reports nothing and runs no command.
    GameTestAccess::slaveMode(stage.game) = true;
    // The timer is moved to 1 beforehand, because the same call would set it back to 42 if its
    // command ran here too.
    stage.game.setGameTimer(1.0f, -1, false);
    Faction& own = *stage.factions[0];
    stage.request(&call, &own);
    for (int step = 0; step < 8; ++step)
        own.updateCallRequests(1.0f);
    EXPECT_TRUE(stage.takePhases().empty());
    // The client's own faction still sees the acknowledgement, launch and spawn comments.
    EXPECT_EQ(stage.takeMessages().size(), 3u);
    EXPECT_EQ(stage.game.getGameWinTimer(), 1.0f);
    GameTestAccess::slaveMode(stage.game) = false;
}

TEST(CallRequest, BinaryFormAndRequester) {
    CallStage stage;
    Faction& faction = *stage.factions[0];
    // With five calls the one used has slot 4, which cannot be mistaken for a zero in the bytes.
    for (int i = 0; i < 5; ++i)
        stage.addCall(1);
    CallSpec* call = stage.game.getContent().getCallSpec(4);

    // This request is never queued, so the test updates it directly. 2.5 s lies past the
    // acknowledgement but before the default launch at 5 s.
    CallRequest request;
    request.start(&stage.game, &faction, Ogre::Vector3(1.0f, 2.0f, 3.0f), call, nullptr);
    request.update(2.5f);
    std::ostringstream out;
    request.write(out);
    // Six little-endian words: the position 1, 2, 3, the call's slot 4, -1 for no requester, and
    // the elapsed time 2.5, which is 0x40200000 as a float.
    EXPECT_EQ(hexWords(out.str()), "0000803F 00000040 00004040 04000000 FFFFFFFF 00002040");

    // The requester is written by its person id while it lives.
    Person* person = stage.game.getRegistry().createPerson();
    request.setRequester(person);
    std::ostringstream withPerson;
    request.write(withPerson);
    std::ostringstream personId;
    writeInt32(personId, person->getId());
    // Twelve bytes of position and four of slot come first, so the requester's id starts at byte
    // 16.
    EXPECT_EQ(withPerson.str().substr(16, 4), personId.str());
    std::istringstream backIn(withPerson.str());
    CallRequest back;
    // Started without a call or a requester, so read has to find both from the slot and the person
    // id.
    back.start(&stage.game, &faction, Ogre::Vector3::ZERO, nullptr, nullptr);
    back.read(backIn);
    EXPECT_EQ(back.getRequesterPerson(), person);
    EXPECT_EQ(back.getCallSpec(), call);
    EXPECT_EQ(back.getPosition(), Ogre::Vector3(1.0f, 2.0f, 3.0f));

    // Gone: -1, and the events name no character.
    stage.game.getRegistry().deletePerson(person);
    EXPECT_EQ(request.getRequesterPerson(), nullptr);
    EXPECT_EQ(request.getRequester(), nullptr);
    std::ostringstream vanished;
    request.write(vanished);
    EXPECT_EQ(hexWords(vanished.str().substr(16)), "FFFFFFFF 00002040");

    // The elapsed time read never takes the clock back.
    struct Case {
        float written;
        float expected;
    };
    // The fresh request stands at 0, so 4.5 moves it forward and -3 leaves it where it is.
    for (const Case& c : {Case{4.5f, 4.5f}, Case{-3.0f, 0.0f}}) {
        std::ostringstream bytes;
        writeVector3(bytes, Ogre::Vector3::ZERO);
        writeUInt32(bytes, 4);
        writeInt32(bytes, -1);
        writeFloat(bytes, c.written);
        std::istringstream in(bytes.str());
        CallRequest fresh;
        fresh.start(&stage.game, &faction, Ogre::Vector3::ZERO, nullptr, nullptr);
        fresh.read(in);
        EXPECT_EQ(fresh.getElapsed(), c.expected);
    }
}

TEST(CallRequest, RoundAimsFromAboveAndAside) {
    CallRound round;
    const Ogre::Vector3 at(100.0f, 5.0f, 50.0f);
    std::vector<CallShot> shots;
    seedRandom(9);
    aimCallRound(round, at, shots);
    ASSERT_EQ(shots.size(), 8u);
    // All shots of a round share one offset from their own targets, 60 up and 20 to the side.
    // Which side is left open, so just the horizontal length is checked.
    const Ogre::Vector3 aside = shots[0].position - shots[0].target;
    EXPECT_FLOAT_EQ(aside.y, 60.0f);
    EXPECT_NEAR(Ogre::Vector2(aside.x, aside.z).length(), 20.0f, 1e-4f);
    for (const CallShot& shot : shots) {
        EXPECT_NEAR((shot.position - shot.target).distance(aside), 0.0f, 1e-4f);
        // Targets scatter around the requested point by up to 8 along x and z and up to 7 in
        // height.
        EXPECT_LE(std::abs(shot.target.x - at.x), 8.0f);
        EXPECT_LE(std::abs(shot.target.y - at.y), 7.0f);
        EXPECT_LE(std::abs(shot.target.z - at.z), 8.0f);
        // The velocity points from the shot's position to its target, with a length of 37.5 / 60 =
        // 0.625.
        const Ogre::Vector3 expected = (shot.target - shot.position).normalisedCopy() * 37.5f / 60.0f;
        EXPECT_NEAR(shot.velocity.distance(expected), 0.0f, 1e-5f);
    }
    // Every machine draws the same shots from the same seed.
    std::vector<CallShot> again;
    seedRandom(9);
    aimCallRound(round, at, again);
    // Comparing the last shots also covers the draws made before them, since one draw more or less
    // would shift the sequence.
    EXPECT_EQ(again.back().target, shots.back().target);

    // A count from the content is held to 256 before anything is made.
    const struct {
        int32_t instances;
        size_t shots;
        bool warned;
    } counts[] = {{0, 0, false}, {-5, 0, false}, {256, 256, false}, {257, 256, true}, {2000000000, 256, true}};
    // 0 and -5 give no shots and no warning, 256 is the highest count taken as it stands, and
    // above it the warning names the count that was asked for.
    for (const auto& c : counts) {
        SCOPED_TRACE(c.instances);
        TestSupport::LogCapture capture;
        round.instances = c.instances;
        // The list still holds the shots of the call before, so a size of 0 also shows that
        // aimCallRound empties it first.
        aimCallRound(round, at, shots);
        EXPECT_EQ(shots.size(), c.shots);
        EXPECT_EQ(capture.contains("WARNING, call round instances " + std::to_string(c.instances) +
                                   " above 256, 256 spawned"),
                  c.warned);
    }
}

TEST(CallRequest, EnabledInstanceKeyOfGroupDefault) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    GrenadeSpec grenades[3];
    WeaponSpec weapons[3];
    VehicleSpec vehicles[3];
    // The index is the key a definition is found by. Below, the group is given grenades 1 and 2,
    // weapon 0 and vehicle 2.
    for (int32_t i = 0; i < 3; ++i) {
        grenades[i].projectile.index = i;
        weapons[i].index = i;
        vehicles[i].index = i;
    }
    SoldierGroup& group = *faction.getSoldierGroup(0);
    group.setProjectiles({&grenades[1], &grenades[2]});
    group.setWeapons({&weapons[0]});
    group.setVehicles({&vehicles[2]});
    struct Case {
        int32_t instanceClass;
        std::vector<int32_t> keys;
        int32_t expected;
    };
    // Class 0 looks among the projectiles, 3 among the weapons and 5 among the vehicles. The last
    // enabled key in list order wins, not the highest: {1, 2} gives 2 and {2, 1} gives 1, while
    // {0, 1} for weapons gives 0 because weapon 1 is not enabled. The result is -1 for an empty
    // list, for a list without an enabled key, and for the classes 1, 4 and 7, even where the same
    // key is enabled as a projectile.
    const Case cases[] = {
        {0, {1, 2}, 2}, {0, {2, 1}, 1}, {0, {0}, -1}, {0, {}, -1}, {3, {0, 1}, 0},
        {5, {2, 0}, 2}, {4, {0, 1}, -1}, {1, {1, 2}, -1}, {7, {1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instanceClass);
        EXPECT_EQ(faction.pickEnabledInstanceKey(c.instanceClass, c.keys), c.expected);
    }
}
