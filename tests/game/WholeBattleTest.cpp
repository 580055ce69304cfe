#include "game/Game.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "app/Application.h"
#include "app/ServerSettings.h"
#include "definitions/VehicleSpec.h"
#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "metagame/MetaGameEvent.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/ScriptedMetaGame.h"
#include "tests/support/Steps.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

// Keeps one line per battle event the game performs, then performs it.
class WholeBattleEvents : public Interaction {
public:
    explicit WholeBattleEvents(Game* game) : Interaction(game) {}

    void fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& direction, Character* shooter,
                    int32_t weaponIndex, bool replaying) override {
        ++counts["fireBullet"];
        Interaction::fireBullet(position, direction, shooter, weaponIndex, replaying);
    }
    void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                          int32_t weaponIndex, int32_t grenadeSyncId, bool replaying) override {
        note("launch");
        Interaction::launchProjectile(position, velocity, shooter, weaponIndex, grenadeSyncId, replaying);
    }
    void throwGrenade(Grenade* grenade, Character* thrower, const Ogre::Vector3& position,
                      const Ogre::Vector3& velocity, bool replaying) override {
        note("throw");
        Interaction::throwGrenade(grenade, thrower, position, velocity, replaying);
    }
    uint8_t shootCharacter(Character* character, int32_t bodyPart, const Ogre::Vector3& direction, Person* shooter,
                           int32_t weaponIndex, bool inCombat, bool replaying) override {
        note("shot");
        return Interaction::shootCharacter(character, bodyPart, direction, shooter, weaponIndex, inCombat, replaying);
    }
    uint8_t blastCharacter(Character* character, const Ogre::Vector3& direction, float distance, float radius,
                           Person* cause, int32_t sourceKind, int32_t specIndex, bool replaying) override {
        note("blast");
        return Interaction::blastCharacter(character, direction, distance, radius, cause, sourceKind, specIndex, replaying);
    }
    void stunCharacter(Character* character, const Ogre::Vector3& direction, Person* cause, bool replaying) override {
        note("stun");
        Interaction::stunCharacter(character, direction, cause, replaying);
    }
    void useItem(Character* character, const Ogre::Vector3& point, int32_t weaponIndex, bool replaying) override {
        note("use " + std::to_string(weaponIndex));
        Interaction::useItem(character, point, weaponIndex, replaying);
    }
    void removeCharacter(Character* character, bool replaying) override {
        note("remove");
        Interaction::removeCharacter(character, replaying);
    }
    void woundCharacter(Character* character, const Ogre::Vector3& direction, Person* cause,
                        bool replaying) override {
        note("wound");
        Interaction::woundCharacter(character, direction, cause, replaying);
    }
    void unwoundCharacter(Character* character, Person* healer, bool replaying) override {
        note("unwound");
        if (healer && character && healer != character->getPerson())
            ++counts["healedByMedic"];
        Interaction::unwoundCharacter(character, healer, replaying);
    }
    void killCharacter(Character* character, bool forced, bool replaying) override {
        note("kill");
        Interaction::killCharacter(character, forced, replaying);
    }
    void requestCall(const Ogre::Vector3& target, int32_t callIndex, Character* caller, bool replaying) override {
        note("call " + std::to_string(callIndex));
        Interaction::requestCall(target, callIndex, caller, replaying);
    }
    void setBaseOwner(GovernArea* base, int32_t ownerFactionId, bool replaying) override {
        note("base " + (base ? base->getKey() : std::string("?")) + " " + std::to_string(ownerFactionId));
        Interaction::setBaseOwner(base, ownerFactionId, replaying);
    }
    void factionWon(int32_t factionId, int32_t winType, bool replaying) override {
        note("won " + std::to_string(factionId) + " " + std::to_string(winType));
        Interaction::factionWon(factionId, winType, replaying);
    }
    void factionLost(int32_t factionId, int32_t lossType, bool replaying) override {
        note("lost " + std::to_string(factionId) + " " + std::to_string(lossType));
        Interaction::factionLost(factionId, lossType, replaying);
    }

    void note(const std::string& line) {
        ++counts[line.substr(0, line.find(' '))];
        lines.push_back(std::to_string(step) + " " + line);
    }
    int32_t step = 0;
    std::map<std::string, int32_t> counts;
    std::vector<std::string> lines;
};

// One battle on the demo map as the dedicated server runs it: the game of an
// application, a server without peers, the metagame's events and the
// battle's operations kept in order.
struct WholeBattleRun {
    explicit WholeBattleRun(const std::vector<std::string>& words,
                            const std::string& map = "media/packages/vanilla/maps/crossing") {
        app.setMetaGameInterface(std::unique_ptr<MetaGameInterface>(metaGame));
        for (int32_t id = 0; id < META_EVENT_COUNT; ++id)
            metaGame->setEventEnabled(id, true);
        metaGame->running = true;
        metaGame->setGame(&game);
        app.arguments() = words;
        game.setMapResourceLocation(map);
        game.preInit();
        app.prepareModeChange(&game, nullptr);
        ServerSettings settings;
        // Any free port: parallel tests must not meet on one.
        settings.server_port = 0;
        game.startServer(settings, false, true);
        ownInteraction = GameTestAccess::interaction(game);
        events.reset(new WholeBattleEvents(&game));
        events->setApplying(ownInteraction->isApplying());
        events->setRecording(ownInteraction->isRecording());
        GameTestAccess::interaction(game) = events.get();
    }
    ~WholeBattleRun() { end(); }

    // The application's fixed step: the 30 Hz tick on every second step,
    // then the 1/60 s update and the metagame's poll.
    void runSeconds(float seconds, const std::function<void()>& each = nullptr) {
        const int32_t steps = int32_t(seconds * 60.0f);
        for (int32_t i = 0; i < steps && !stopRequested; ++i) {
            if (stepCount % 2 == 0) {
                game.preTick();
                game.tick(2.0f * TestSupport::STEP);
            }
            game.update(TestSupport::STEP);
            metaGame->update(TestSupport::STEP);
            events->step = ++stepCount;
            if (each)
                each();
        }
    }

    // The sent metagame events of one kind.
    int32_t sentCount(const std::string& element) const {
        const std::string open = "<" + element + " ";
        const std::string bare = "<" + element + ">";
        return int32_t(std::count_if(metaGame->sent.begin(), metaGame->sent.end(), [&](const std::string& text) {
            return text.rfind(open, 0) == 0 || text.rfind(bare, 0) == 0;
        }));
    }

    // Every soldier in one block, the one its person names, and every
    // living person a soldier or a virtual one somewhere.
    std::vector<std::string> registryFaults() const {
        std::vector<std::string> faults;
        std::map<const Character*, int32_t> blocksOf;
        std::map<const Person*, int32_t> bodiesOf;
        for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
            for (const Character* character : block->getCharacters()) {
                ++blocksOf[character];
                if (character->getWorldBlock() != block)
                    faults.push_back("soldier listed in a block he is not in");
                if (character->getPerson())
                    ++bodiesOf[character->getPerson()];
            }
            for (const VirtualCharacter* character : block->getVirtualCharacters())
                if (character->getPerson())
                    ++bodiesOf[character->getPerson()];
        }
        for (const auto& entry : blocksOf)
            if (entry.second != 1)
                faults.push_back("soldier in " + std::to_string(entry.second) + " blocks");
        for (const Character* character : game.getRegistry().getCharacters())
            if (!blocksOf.count(character))
                faults.push_back("soldier in no block");
        for (const Person* person : game.getRegistry().getPersons()) {
            const int32_t bodies = bodiesOf.count(person) ? bodiesOf[person] : 0;
            if (bodies > 1 || (bodies == 0 && !person->isDead()))
                faults.push_back("person " + person->getName() + " with " + std::to_string(bodies) + " bodies");
        }
        return faults;
    }

    // Ends the game as the server does; the teardown's counts are logged.
    void end() {
        if (!game.getBlockGrid().getWorld())
            return;
        GameTestAccess::interaction(game) = ownInteraction;
        game.uninit();
        metaGame->setGame(nullptr);
    }

    Application app;
    // Owned by the application.
    TestSupport::ScriptedMetaGame* metaGame = new TestSupport::ScriptedMetaGame();
    Game game{&app};
    Interaction* ownInteraction = nullptr;
    std::unique_ptr<WholeBattleEvents> events;
    int32_t stepCount = 0;
    // Ends the running stretch after the current step.
    bool stopRequested = false;
};

// Wins as the match flow shows them, and the matches that follow.
struct CrossingMatchFlow {
    void sample(const Game& game, int32_t step) {
        const bool shown = game.getWinnerFactionId() >= 0;
        if (shown && !winnerShown)
            winSteps.push_back(step);
        if (!shown && winnerShown && ++nextMatches == 1)
            nextMatchStep = step;
        winnerShown = shown;
    }

    std::vector<int32_t> winSteps;
    int32_t nextMatches = 0;
    int32_t nextMatchStep = -1;
    bool winnerShown = false;
};

struct CrossingWholeBattle : ::testing::Test {
    // What the log must not hold from a whole battle.
    void expectCleanLog() const {
        for (const std::string& line : capture.lines()) {
            EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
            EXPECT_EQ(line.find("EXECUTION HALTED"), std::string::npos) << line;
        }
    }
    int32_t logCount(const std::string& line) const {
        return int32_t(std::count(capture.lines().begin(), capture.lines().end(), line));
    }
    // A base changes owner, a side wins, and the win brings the next match
    // a minute later. The run stops there: that match is seeded from the
    // clock.
    void expectAWinBringsTheNextMatch(const WholeBattleRun& run, const CrossingMatchFlow& flow) const {
        EXPECT_GT(run.events->counts["base"], 0);
        EXPECT_EQ(run.events->counts["won"], 1);
        EXPECT_EQ(run.sentCount("match_result"), 1);
        ASSERT_EQ(flow.winSteps.size(), 1u);
        ASSERT_EQ(flow.nextMatches, 1);
        EXPECT_GE(flow.nextMatchStep - flow.winSteps[0], 60 * 60);
        EXPECT_LE(flow.nextMatchStep - flow.winSteps[0], 61 * 60);
        EXPECT_EQ(logCount("new game created"), 2);
    }

    LogCapture capture;
    TestSupport::GameWorkingFolder workingFolder;
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
};

// What the AI does with the vehicles that have a driver's seat, seen once a
// second: who boards them, and how far each AI driver takes his vehicle
// from where he got in.
struct CrossingVehicleUse {
    void sample(const Game& game) {
        aiSoldiers.clear();
        for (const FighterAi* ai : game.getRegistry().getAiSystem()->getFighterAis())
            aiSoldiers.insert(ai->getCharacter());
        for (const Vehicle* vehicle : game.getRegistry().getVehicles()) {
            if (!vehicle->getSpec() || !vehicle->getSpec()->hasDriverSlot)
                continue;
            for (const VehicleSlot& slot : vehicle->getSlots())
                if (slot.occupant && aiSoldiers.count(slot.occupant))
                    boarded.insert(vehicle);
            Stint& stint = stints[vehicle];
            const Character* driver = vehicle->getDriver();
            if (!driver || !aiSoldiers.count(driver) || vehicle->isBroken()) {
                stint.driver = nullptr;
                continue;
            }
            if (stint.driver != driver) {
                stint.driver = driver;
                stint.start = vehicle->getPosition();
            }
            longestDrive = std::max(longestDrive, stint.start.distance(vehicle->getPosition()));
        }
    }

    struct Stint {
        const Character* driver = nullptr;
        Ogre::Vector3 start = Ogre::Vector3::ZERO;
    };
    std::set<const Character*> aiSoldiers;
    std::set<const Vehicle*> boarded;
    std::map<const Vehicle*, Stint> stints;
    float longestDrive = 0.0f;
};

// The base a soldier stands in belongs to his faction.
bool inOwnBase(const Game& game, const Ogre::Vector3& position, int32_t factionId) {
    const WorldBlock* block = game.getBlockGrid().getBlockAt(position);
    const GovernArea* base = block ? block->getGovernArea() : nullptr;
    return base && base->getOwnerId() == factionId;
}

// The dedicated default: nobody plays, every block stays inactive and the
// virtual simulation fights; a win brings the next match a minute later.
TEST_F(CrossingWholeBattle, TheVirtualBattleFightsAndAWinBringsTheNextMatch) {
    WholeBattleRun run({});
    ASSERT_TRUE(run.game.isServer());
    std::map<int32_t, int32_t> placed;
    for (const WorldBlock* block : run.game.getBlockGrid().getWorldBlocks()) {
        EXPECT_FALSE(block->isActive());
        for (const VirtualCharacter* character : block->getVirtualCharacters()) {
            ++placed[character->getFactionId()];
            EXPECT_TRUE(inOwnBase(run.game, character->getPosition(), character->getFactionId()));
        }
    }
    EXPECT_GT(placed[0], 0);
    EXPECT_GT(placed[1], 0);

    CrossingMatchFlow flow;
    run.runSeconds(240.0f, [&] {
        flow.sample(run.game, run.stepCount);
        run.stopRequested = flow.nextMatches > 0;
    });
    EXPECT_GT(run.sentCount("character_spawn"), 0);
    EXPECT_GT(run.sentCount("character_kill"), 0);
    // The new match divides the bases anew.
    expectAWinBringsTheNextMatch(run, flow);
    EXPECT_EQ(run.game.getWinnerFactionId(), -1);
    for (const GovernArea* base : run.game.getRegistry().getGovernAreas())
        EXPECT_GE(base->getOwnerId(), 0) << base->getKey();
    EXPECT_EQ(run.registryFaults(), std::vector<std::string>());
    run.end();
    EXPECT_TRUE(capture.contains("check = 0"));
    expectCleanLog();
}

// With no_simulation every block is active from the match start: the AI
// soldiers leave their bases, shoot, throw, wound, heal, call and kill,
// drive their vehicles into the fight, take a base, and a win brings the
// next match.
TEST_F(CrossingWholeBattle, EveryoneFightsInFullWithNoSimulation) {
    WholeBattleRun run({"no_simulation"});
    ASSERT_TRUE(run.game.isServer());
    for (const WorldBlock* block : run.game.getBlockGrid().getWorldBlocks()) {
        EXPECT_TRUE(block->isActive());
        EXPECT_TRUE(block->getVirtualCharacters().empty());
    }
    std::map<int32_t, int32_t> placed;
    std::map<const Character*, Ogre::Vector3> starts;
    for (const Character* character : run.game.getRegistry().getCharacters()) {
        ++placed[character->getFactionId()];
        starts[character] = character->getPosition();
        EXPECT_TRUE(inOwnBase(run.game, character->getPosition(), character->getFactionId()));
    }
    EXPECT_GT(placed[0], 0);
    EXPECT_GT(placed[1], 0);
    EXPECT_EQ(run.game.getRegistry().getAiSystem()->getFighterAis().size(),
              run.game.getRegistry().getCharacters().size());

    std::set<const Character*> walked;
    CrossingVehicleUse vehicles;
    // A call is taken off its faction's queue once its last round has landed.
    std::map<int32_t, const Faction*> queuedCalls;
    int32_t landedCalls = 0;
    CrossingMatchFlow flow;
    size_t squadsAtMinute = 0;
    size_t soldiersAtMinute = 0;
    size_t largestSquad = 0;
    run.runSeconds(330.0f, [&] {
        flow.sample(run.game, run.stepCount);
        run.stopRequested = flow.nextMatches > 0;
        if (run.stepCount % 60 != 0)
            return;
        if (run.stepCount == 60 * 60) {
            squadsAtMinute = GameTestAccess::teamInfos(run.game).size();
            soldiersAtMinute = run.game.getRegistry().getCharacters().size();
            for (const auto& squad : GameTestAccess::teamInfos(run.game))
                largestSquad = std::max(largestSquad, squad.second->getMembers().size());
        }
        vehicles.sample(run.game);
        std::map<int32_t, const Faction*> queued;
        for (const auto& faction : run.game.getRegistry().getFactions())
            for (const auto& request : faction.second->getCallRequests())
                queued[request->getId()] = faction.second;
        for (const auto& entry : queuedCalls)
            landedCalls += queued.count(entry.first) ? 0 : 1;
        queuedCalls = queued;
        for (const Character* character : run.game.getRegistry().getCharacters()) {
            const auto start = starts.find(character);
            if (start != starts.end() && start->second.distance(character->getPosition()) > 30.0f)
                walked.insert(character);
        }
    });
    // In squads: the leaders' teams hold the rest, several soldiers each
    // in the largest.
    EXPECT_GT(squadsAtMinute, 1u);
    EXPECT_LT(squadsAtMinute, soldiersAtMinute);
    EXPECT_GE(largestSquad, 3u);
    EXPECT_GE(walked.size(), 10u);
    EXPECT_GT(run.events->counts["fireBullet"], 0);
    EXPECT_GT(run.events->counts["shot"] + run.events->counts["blast"], 0);
    EXPECT_GT(run.sentCount("character_kill"), 0);
    // A vest turns a killing hit into a wound, and a medic of the side
    // heals it; a side that has not called for half a minute calls.
    EXPECT_GT(run.events->counts["wound"], 0);
    EXPECT_GT(run.events->counts["healedByMedic"], 0);
    EXPECT_GT(run.events->counts["call"], 0);
    EXPECT_GT(landedCalls, 0);
    // Squads take the vehicles of their bases and drive them off.
    EXPECT_FALSE(vehicles.boarded.empty());
    EXPECT_GT(vehicles.longestDrive, 20.0f);
    // The attackers take a base and win within the run.
    expectAWinBringsTheNextMatch(run, flow);
    EXPECT_EQ(run.registryFaults(), std::vector<std::string>());
    run.end();
    EXPECT_TRUE(capture.contains("check = 0"));
    expectCleanLog();
}

// One seed, one map, no peers: two runs of the virtual battle give the same
// events up to the first win (within five minutes since both runs skip the
// program's first tick). The next match is seeded from the clock, so what
// follows the win is left out.
TEST_F(CrossingWholeBattle, TwoRunsOfOneSeedGiveTheSameEvents) {
    std::vector<std::vector<std::string>> sequences;
    for (int32_t round = 0; round < 2; ++round) {
        WholeBattleRun run({});
        size_t linesAtWin = 0;
        size_t sentAtWin = 0;
        run.runSeconds(300.0f, [&] {
            if (linesAtWin == 0 && run.events->counts["won"] > 0) {
                linesAtWin = run.events->lines.size();
                sentAtWin = run.metaGame->sent.size();
            }
        });
        ASSERT_GT(linesAtWin, 0u) << "no win in round " << round;
        std::vector<std::string> sequence(run.events->lines.begin(), run.events->lines.begin() + linesAtWin);
        sequence.insert(sequence.end(), run.metaGame->sent.begin(), run.metaGame->sent.begin() + sentAtWin);
        sequences.push_back(sequence);
    }
    EXPECT_GT(sequences[0].size(), 10u);
    EXPECT_EQ(sequences[0], sequences[1]);
}

// What a run has done so far: its events, the metagame's documents and the
// count of each kind of event.
std::vector<std::string> eventRecord(const WholeBattleRun& run) {
    std::vector<std::string> sequence = run.events->lines;
    for (const std::string& sent : run.metaGame->sent)
        sequence.push_back(sent);
    for (const auto& count : run.events->counts)
        sequence.push_back(count.first + " " + std::to_string(count.second));
    return sequence;
}

// The same with no_simulation: every soldier fully simulated, squads formed
// and updated, the commanders ordering them, shots exchanged; the bullets
// fired are counted too.
TEST_F(CrossingWholeBattle, TwoFullRunsOfOneSeedGiveTheSameEvents) {
    std::vector<std::vector<std::string>> sequences;
    for (int32_t round = 0; round < 2; ++round) {
        WholeBattleRun run({"no_simulation"});
        run.runSeconds(60.0f);
        sequences.push_back(eventRecord(run));
        EXPECT_GT(run.events->counts["shot"] + run.events->counts["blast"], 0) << round;
    }
    EXPECT_GT(sequences[0].size(), 10u);
    EXPECT_EQ(sequences[0], sequences[1]);
}

// A battle after another in one process (a server's next map, a benchmark's
// next run) goes as the first did: nothing of one game outlives it. Its
// events, its persons alive or dead, its soldiers' places and the ids its
// objects were given are compared.
TEST_F(CrossingWholeBattle, ABattleAfterAnotherGoesAsTheFirstDid) {
    auto fullRun = [] {
        WholeBattleRun run({"no_simulation"});
        run.runSeconds(30.0f);
        std::vector<std::string> record = eventRecord(run);
        for (const Person* person : run.game.getRegistry().getPersons())
            record.push_back("person " + std::to_string(person->getId()) + (person->isDead() ? " dead" : " living"));
        for (const Character* soldier : run.game.getRegistry().getCharacters()) {
            const Ogre::Vector3& at = soldier->getPosition();
            record.push_back("soldier " + std::to_string(soldier->getPersonId()) + " " + std::to_string(at.x) + " " +
                             std::to_string(at.y) + " " + std::to_string(at.z));
        }
        for (const Vehicle* vehicle : run.game.getRegistry().getVehicles())
            record.push_back("vehicle " + std::to_string(vehicle->getId()));
        const ObjectRegistry& registry = run.game.getRegistry();
        record.push_back("next ids " + std::to_string(registry.getNextWeaponSyncUid()) + " " +
                         std::to_string(registry.getNextGrenadeSyncUid()) + " " +
                         std::to_string(registry.getNextCarryItemSyncUid()) + ", static objects " +
                         std::to_string(StaticObject::getLiveCount(&run.game)));
        return record;
    };
    const std::vector<std::string> first = fullRun();
    {
        WholeBattleRun between({});
        between.runSeconds(10.0f);
    }
    const std::vector<std::string> again = fullRun();
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(again, first);
}

// The large map, whose first match outlasts these runs.
struct ValleyWholeBattle : CrossingWholeBattle {
    static constexpr const char* MAP = "media/packages/vanilla/maps/valley";
};

// Nobody plays: the virtual armies kill, take bases and break vehicles.
TEST_F(ValleyWholeBattle, TheVirtualBattleTakesBasesAndBreaksVehicles) {
    WholeBattleRun run({}, MAP);
    run.runSeconds(300.0f);
    EXPECT_GT(run.sentCount("character_kill"), 0);
    EXPECT_GT(run.events->counts["base"], 0);
    EXPECT_FALSE(run.metaGame->destroyedVehicles.empty());
    EXPECT_EQ(run.registryFaults(), std::vector<std::string>());
    run.end();
    EXPECT_TRUE(capture.contains("check = 0"));
    expectCleanLog();
}

// Every soldier fully simulated: squads drive off in their vehicles, and
// the fight brings wounds, medics and calls.
TEST_F(ValleyWholeBattle, EveryoneFightsInFullWithNoSimulation) {
    WholeBattleRun run({"no_simulation"}, MAP);
    CrossingVehicleUse vehicles;
    run.runSeconds(240.0f, [&] {
        if (run.stepCount % 60 == 0)
            vehicles.sample(run.game);
    });
    EXPECT_FALSE(vehicles.boarded.empty());
    EXPECT_GT(vehicles.longestDrive, 20.0f);
    EXPECT_GT(run.sentCount("character_kill"), 0);
    EXPECT_GT(run.events->counts["wound"], 0);
    EXPECT_GT(run.events->counts["healedByMedic"], 0);
    EXPECT_GT(run.events->counts["call"], 0);
    EXPECT_EQ(run.registryFaults(), std::vector<std::string>());
    run.end();
    EXPECT_TRUE(capture.contains("check = 0"));
    expectCleanLog();
}

}  // namespace
