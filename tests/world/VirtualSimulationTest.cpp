/*
 * Runs the simplified simulation that world blocks apply to virtual soldiers: forming teams,
 * fighting by chance, damaging vehicles, reporting kills and following move orders. The fixture
 * builds one game with a block grid, two factions and a metagame recorder, and its add() makes a
 * person with a virtual character and files it in a block. The tests then drive the block or the
 * character directly. Combat draws from the shared random generator, so tests that count or wait
 * for hits seed it and repeat passes. Several put a govern area on the block whose modifier of 0
 * stops one side from hitting.
 */
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include "app/Application.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedMetaGame.h"
#include "tests/support/VehicleKit.h"
#include "world/RoadNetwork.h"
#include "world/VirtualCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// 1024 units are shared by 30 blocks, about 34.13 each; this must match the grid that the fixture
// builds, or blockCentre() would miss the block it names.
const float BLOCK_SIZE = 1024.0f / 30.0f;

// Half a block is added to reach the middle: block (3, 4) lies at 3.5 blocks in x, about 119.5,
// and 4.5 blocks in z, about 153.6.
Ogre::Vector3 blockCentre(int32_t column, int32_t row) {
    return Ogre::Vector3((float(column) + 0.5f) * BLOCK_SIZE, 0.0f, (float(row) + 0.5f) * BLOCK_SIZE);
}

// Notes, at each kill and death event, what the game holds at that moment.
class KillEventRecorder : public TestSupport::ScriptedMetaGame {
public:
    explicit KillEventRecorder(Game& game) : mGame(game) {}
    // The state goes into text at once, because the target may be deleted soon after the event and
    // a kept pointer could no longer be read.
    void sendCharacterKillEvent(const Person* killer, const Person* target, const std::string& key,
                                int32_t method) override {
        events.push_back("kill " + std::to_string(killer->getId()) + " " + std::to_string(target->getId()) + " [" +
                         key + "] " + std::to_string(method) + (target->isDead() ? " dead" : " alive") + " xp " +
                         std::to_string(killer->getAuthority()));
    }
    // The registry is asked while the event runs, so "listed" means the person has not been
    // removed yet.
    void sendCharacterDieEvent(const Person* person) override {
        events.push_back("die " + std::to_string(person->getId()) +
                         (mGame.getRegistry().getValidPerson(const_cast<Person*>(person)) ? " listed" : " gone"));
    }
    // Kept, and sent as the link would once it has a game.
    void sendVehicleDestroyedEvent(const Vehicle* vehicle, const Person* attacker) override {
        ScriptedMetaGame::sendVehicleDestroyedEvent(vehicle, attacker);
        MetaGameInterface::sendVehicleDestroyedEvent(vehicle, attacker);
    }
    std::vector<std::string> events;

private:
    Game& mGame;
};

// Virtual soldiers of the active factions 0 and 1 in inactive blocks of a
// game on the 30 by 30 grid, with a metagame link that records the kills.
class VirtualSimulationTest : public ::testing::Test {
protected:
    // The application takes ownership of the recorder, while the raw pointer stays for reading its
    // events. Each faction gets a statistics entry in the same order, so index 0 and 1 serve both
    // lists.
    VirtualSimulationTest() {
        application.setMetaGameInterface(std::unique_ptr<MetaGameInterface>(recorder));
        for (int32_t index = 0; index < 2; ++index) {
            Faction* faction = new Faction();
            faction->setIndex(index);
            SoldierGroup* group = faction->addSoldierGroup(0, "default");
            group->setSquadMemberXpCost(0.5f);
            group->setSquadSizeXpCap(100.0f);
            game.getRegistry().addFaction(faction);
            GameTestAccess::factionStats(game).emplace_back(-1, false, &game);
        }
    }
    // The body runs before the members are destroyed, so the blocks and the registry can still be
    // used. The second loop ends because deletePerson() shortens the list it reads.
    ~VirtualSimulationTest() override {
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            block->clearStaticContent();
        // Persons go with the game's uninit, which is not run here.
        while (!game.getRegistry().getPersons().empty())
            game.getRegistry().deletePerson(game.getRegistry().getPersons().back());
    }

    VirtualCharacter* add(int32_t faction, float authority, int32_t column = 3, int32_t row = 4,
                          Ogre::Vector3 offset = Ogre::Vector3::ZERO) {
        Person* person = game.getRegistry().createPerson();
        person->setFactionId(faction);
        person->setSoldierGroup(0);
        person->setAuthority(authority);
        VirtualCharacter* character = new VirtualCharacter();
        character->bind(&game.getBlockGrid(), &game);
        character->setPerson(person);
        character->setPosition(blockCentre(column, row) + offset);
        game.getBlockGrid().getBlock(column, row)->addVirtualCharacter(character);
        return character;
    }

    LogCapture capture;
    // Members are built in this order and destroyed in reverse: the game takes the application's
    // address when it is made, and the recorder, owned by the application, outlives the game.
    Application application;
    Game game{&application};
    // The grid stands before the members that refer to its blocks.
    bool gridBuilt = (GameTestAccess::buildGrid(game), true);
    // Owned by the application.
    KillEventRecorder* recorder = new KillEventRecorder(game);
    WorldBlock& block = *game.getBlockGrid().getBlock(3, 4);
};

TEST_F(VirtualSimulationTest, FallingAuthoritiesJoinTheTopSoldier) {
    VirtualCharacter* low = add(0, 0.2f);
    VirtualCharacter* top = add(0, 3.0f);
    VirtualCharacter* middle = add(0, 0.4f);
    block.rebuildVirtualTeams();
    ASSERT_EQ(block.getVirtualLeaders().size(), 1u);
    EXPECT_EQ(block.getVirtualLeaders()[0], top);
    // The lists are compared in order: low with 0.2 comes before middle with 0.4, so members are
    // not sorted by falling authority.
    const std::vector<VirtualCharacter*> expected = {low, middle};
    EXPECT_EQ(block.getVirtualTeamMembers(top), expected);
    EXPECT_EQ(block.getTeamSize(top->getPerson()), 3);

    // A soldier of a group that forces leaders leads alone.
    SoldierGroup* forced = game.getRegistry().getFaction(0)->addSoldierGroup(1, "forced");
    CharacterAiSpec* ai = new CharacterAiSpec();
    ai->FORCE_AS_LEADER = true;
    forced->setCharacterAiSpec(ai);
    forced->setSquadMemberXpCost(0.5f);
    // Low had joined top before; with the group changed, the rebuild takes it out and makes it a
    // second leader without members.
    low->getPerson()->setSoldierGroup(1);
    block.rebuildVirtualTeams();
    EXPECT_EQ(block.getVirtualLeaders().size(), 2u);
    EXPECT_TRUE(block.getVirtualTeamMembers(low).empty());
    EXPECT_EQ(block.getVirtualTeamMembers(top), std::vector<VirtualCharacter*>{middle});

    std::vector<Person*> leaders;
    std::vector<Person*> members;
    block.collectSquadPersons(0, top->getPerson()->getOrderClass(), leaders, members);
    EXPECT_EQ(leaders.size(), 2u);
    EXPECT_EQ(members, std::vector<Person*>{middle->getPerson()});

    EXPECT_THROW(block.getVirtualTeamMembers(middle), TextException);
    EXPECT_TRUE(capture.contains("CHECK: getting virtual members for a leader that doesn't exist"));
    EXPECT_THROW(block.getVirtualCharactersByRelation(0, 2), TextException);
    EXPECT_TRUE(capture.contains("ERROR, querying virtual characters with any membership"));
}

// Combat needs living soldiers of two factions. When the only enemy is marked dead, the next
// update finds one side left and ends the fight.
TEST_F(VirtualSimulationTest, OneFactionDoesNotFight) {
    VirtualCharacter* enemy = add(1, 0.0f);
    add(0, 0.0f);
    block.updateInactive(2.0f);
    EXPECT_TRUE(block.isVirtualCombatRunning());
    enemy->getPerson()->setDead(true);
    block.updateInactive(2.0f);
    EXPECT_FALSE(block.isVirtualCombatRunning());
}

TEST_F(VirtualSimulationTest, FootSoldiersFireAndHitAtTheirChances) {
    seedRandom(7);
    // The defenders of faction 1 never hit: only faction 0 kills.
    GovernArea base;
    base.setOwnerId(1);
    base.setSimulationDefenseModifier(0.0f);
    block.setGovernArea(&base);
    // With just two characters in the block a dead one stays in it, which keeps target usable and
    // lets the loop revive it for the next pass.
    VirtualCharacter* shooter = add(0, 0.0f);
    VirtualCharacter* target = add(1, 0.0f);
    int32_t kills = 0;
    const int32_t passes = 4000;
    for (int32_t pass = 0; pass < passes; ++pass) {
        block.simulateVirtualCombat(2.0f);
        if (target->isDead()) {
            ++kills;
            target->getPerson()->setDead(false);
        }
    }
    EXPECT_FALSE(shooter->isDead());
    // 0.4 x 0.2 = 0.08 per pass: 320 expected, well within these bounds.
    EXPECT_GT(kills, 250);
    // The standard deviation is the root of 4000 x 0.08 x 0.92, about 17, so both bounds lie about
    // four deviations from 320.
    EXPECT_LT(kills, 390);

    // Attackers of the base hit at the attack modifier.
    base.setSimulationAttackModifier(0.0f);
    kills = 0;
    for (int32_t pass = 0; pass < 500; ++pass) {
        block.simulateVirtualCombat(2.0f);
        // No reviving here: a single death would be counted again in each later pass, so 0 shows
        // that none happened.
        kills += target->isDead() ? 1 : 0;
    }
    EXPECT_EQ(kills, 0);
    // The base is a local of this test and the block lives on in the fixture, so the pointer is
    // taken back before the base is gone.
    block.setGovernArea(nullptr);
}

TEST_F(VirtualSimulationTest, AOneWeaponVehicleFiresAtEightTenthsAndAlwaysHits) {
    seedRandom(8);
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    spec.turrets.resize(1);
    Vehicle& tank = vehicles.spawn(&game, spec, block.getCenter());
    VirtualCharacter* gunner = add(0, 0.0f);
    gunner->setVehicle(&tank);
    VirtualCharacter* target = add(1, 0.0f);
    GovernArea base;
    base.setOwnerId(1);
    base.setSimulationDefenseModifier(0.0f);
    block.setGovernArea(&base);
    int32_t kills = 0;
    for (int32_t pass = 0; pass < 1000; ++pass) {
        block.simulateVirtualCombat(2.0f);
        if (target->isDead()) {
            ++kills;
            target->getPerson()->setDead(false);
        }
    }
    // A shot with chance 0.8 that always hits gives about 800 kills in 1000 passes, against about
    // 80 for a soldier on foot.
    EXPECT_GT(kills, 760);
    EXPECT_LT(kills, 840);
    block.setGovernArea(nullptr);
}

TEST_F(VirtualSimulationTest, AHitOnARiderOfAProtectedLeadersVehicleDamagesTheVehicle) {
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    spec.name = "truck";
    spec.should_be_destroyed = true;
    // Enough health that no hit of the run breaks it.
    spec.max_health = 1000.0f;
    Vehicle& truck = vehicles.spawn(&game, spec, block.getCenter());
    VirtualCharacter* leader = add(1, 5.0f);
    VirtualCharacter* rider = add(1, 0.0f);
    block.addVirtualLeader(leader);
    block.addVirtualTeamMember(leader, rider);
    leader->setVehicle(&truck);
    // The rider has no vehicle of its own; the answer comes from its leader's vehicle.
    EXPECT_EQ(block.findShotTargetVehicle(rider), &truck);
    EXPECT_EQ(block.findShotTargetVehicle(leader), &truck);
    leader->setVehicle(nullptr);
    EXPECT_EQ(block.findShotTargetVehicle(leader), nullptr);
    leader->setVehicle(&truck);

    seedRandom(3);
    add(0, 0.0f);
    GovernArea base;
    base.setOwnerId(1);
    base.setSimulationDefenseModifier(0.0f);
    block.setGovernArea(&base);
    for (int32_t pass = 0; pass < 200; ++pass)
        block.simulateVirtualCombat(2.0f);
    // Every hit went to the vehicle, which is not frozen: logged each time.
    EXPECT_FALSE(rider->isDead());
    EXPECT_FALSE(leader->isDead());
    // The log lines serve as a hit counter. With 16 hits the health must be 1000 - 11.2 = 988.8;
    // the tolerance covers the rounding of many small subtractions.
    const auto hits = std::count_if(capture.lines().begin(), capture.lines().end(), [](const std::string& line) {
        return line.find("is not simulated, but is being damaged in simulation") != std::string::npos;
    });
    EXPECT_GT(hits, 0);
    // Each hit takes 0.7 off the vehicle's health.
    EXPECT_NEAR(truck.getHealth(), 1000.0f - 0.7f * float(hits), 1e-2f);
    EXPECT_FALSE(truck.isBroken());
    block.setGovernArea(nullptr);
}

// The hit that breaks a vehicle names the shooter's person as its attacker:
// the metagame hears who destroyed it and for which side.
TEST_F(VirtualSimulationTest, AVehicleBrokenInVirtualCombatNamesTheShooter) {
    // The interface's own sending needs a game; only this test gives the recorder one, and it is
    // taken back at the end.
    recorder->setGame(&game);
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    spec.should_be_destroyed = true;
    // One hit of 0.7 breaks it.
    spec.max_health = 0.7f;
    Vehicle& truck = vehicles.spawn(&game, spec, block.getCenter());
    VirtualCharacter* rider = add(1, 0.0f);
    rider->setVehicle(&truck);
    VirtualCharacter* shooter = add(0, 0.0f);
    // The rider's side never hits here.
    GovernArea base;
    base.setOwnerId(1);
    base.setSimulationDefenseModifier(0.0f);
    block.setGovernArea(&base);
    seedRandom(5);
    // The limit ends the loop even if no hit ever comes; the ASSERT after it then reports this
    // instead of letting the checks run on an intact truck.
    for (int32_t pass = 0; pass < 200 && !truck.isBroken(); ++pass)
        block.simulateVirtualCombat(2.0f);
    ASSERT_TRUE(truck.isBroken());
    EXPECT_EQ(rider->getVehicle(), nullptr);
    ASSERT_EQ(recorder->destroyedVehicles.size(), 1u);
    EXPECT_EQ(recorder->destroyedVehicles[0].attacker, shooter->getPerson());
    ASSERT_EQ(recorder->sent.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix; the faction is 0, the shooter's side.
    EXPECT_EQ(recorder->sent[0].rfind("<vehicle_destroyed_event vehicle_id=\"" + std::to_string(truck.getId()) +
                                          "\" character_id=\"" + std::to_string(shooter->getPerson()->getId()) +
                                          "\" faction_id=\"0\" ",
                                      0),
              0u)
        << recorder->sent[0];
    block.setGovernArea(nullptr);
    recorder->setGame(nullptr);
}

TEST_F(VirtualSimulationTest, AKillIsReportedBeforeTheDeadLeavesTheBlock) {
    game.getContent().getRewardConfig().getReward(RewardConfig::ENEMY_SHOT) = RewardPair(RewardValue(), RewardValue());
    RewardValue xp;
    // The expected 0.35 is 0.1 + 0.5 x 0.5, where the last factor is the victim's authority; the
    // shooter starts at 0.
    xp.set(0.1f, 0.5f);
    game.getContent().getRewardConfig().getReward(RewardConfig::ENEMY_SHOT).xp = xp;
    GovernArea base;
    base.setOwnerId(1);
    base.setSimulationDefenseModifier(0.0f);
    block.setGovernArea(&base);
    VirtualCharacter* shooter = add(0, 0.0f);
    VirtualCharacter* victim = add(1, 0.5f);
    // A third character, already dead, makes the block large enough for the next dead soldier to
    // be removed. With two the victim would stay and the loop would run to its limit.
    add(1, 0.0f)->getPerson()->setDead(true);
    Person* killer = shooter->getPerson();
    Person* target = victim->getPerson();
    const int32_t targetId = target->getId();
    seedRandom(11);
    for (int32_t pass = 0; pass < 200 && game.getRegistry().getValidPerson(target); ++pass)
        block.simulateVirtualCombat(2.0f);
    ASSERT_EQ(game.getRegistry().getValidPerson(target), nullptr);
    ASSERT_EQ(recorder->events.size(), 2u);
    // The kill is told first, with the reward already paid and the target not yet dead; the death
    // follows while the registry still lists it.
    EXPECT_EQ(recorder->events[0], "kill " + std::to_string(killer->getId()) + " " + std::to_string(targetId) +
                                       " [] 0 alive xp " + std::to_string(0.35f));
    EXPECT_EQ(recorder->events[1], "die " + std::to_string(targetId) + " listed");
    EXPECT_EQ(GameTestAccess::factionStats(game)[0].getKills(), 1);
    EXPECT_EQ(GameTestAccess::factionStats(game)[1].getDeaths(), 1);
    EXPECT_EQ(block.getVirtualCharacters().size(), 2u);
    block.setGovernArea(nullptr);
}

// Two characters are few enough to keep a dead one. With three, the killed one leaves the block
// and its person leaves the registry, so the person's address is taken before the kill.
TEST_F(VirtualSimulationTest, DeadVirtualSoldiersStayOnlyInSmallBlocks) {
    VirtualCharacter* first = add(0, 0.0f);
    add(0, 0.0f);
    first->kill();
    EXPECT_EQ(block.getVirtualCharacters().size(), 2u);
    EXPECT_TRUE(first->isDead());

    add(0, 0.0f);
    Person* person = block.getVirtualCharacters()[1]->getPerson();
    block.getVirtualCharacters()[1]->kill();
    EXPECT_EQ(block.getVirtualCharacters().size(), 2u);
    EXPECT_EQ(game.getRegistry().getValidPerson(person), nullptr);
}

TEST_F(VirtualSimulationTest, BaseCombatNoticeOnlyAwayFromTheBasesOwnBlock) {
    struct Case {
        bool ownBlock;
        bool expectNotice;
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        TestSupport::LogCapture lines;
        Interaction interaction(&game);
        interaction.setRecording(true);
        GameTestAccess::interaction(game) = &interaction;
        // The base's centre lies in block (10, 10), so column 10 is the base's own block and
        // column 11 its neighbour.
        WorldBlock& fighting = *game.getBlockGrid().getBlock(c.ownBlock ? 10 : 11, 10);
        GovernArea base;
        base.init(&game, 0);
        base.setCaptureZone(blockCentre(10, 10), Ogre::Vector3(10.0f, 0.0f, 10.0f));
        ASSERT_EQ(base.getWorldBlock(), game.getBlockGrid().getBlock(10, 10));
        fighting.setGovernArea(&base);
        VirtualCharacter* a = add(0, 0.0f, c.ownBlock ? 10 : 11, 10);
        VirtualCharacter* b = add(1, 0.0f, c.ownBlock ? 10 : 11, 10);
        bool noticed = false;
        // Each start of a fight has a 0.3 chance; a fight restarts after
        // combat has stopped.
        for (int32_t fight = 0; fight < 60 && !noticed; ++fight) {
            a->getPerson()->setDead(false);
            b->getPerson()->setDead(false);
            fighting.simulateVirtualCombat(2.0f);
            fighting.simulateVirtualCombat(2.0f);
            // With one side dead the update stops the fight, so the next round is a new start with
            // a new draw. That 60 draws at 0.3 all fail has a chance of 0.7 to the 60th power,
            // less than one in a billion.
            a->getPerson()->setDead(true);
            fighting.updateInactive(2.0f);
            noticed = interaction.getGlobalStream().tellp() > 0;
        }
        EXPECT_EQ(noticed, c.expectNotice) << c.ownBlock;
        GameTestAccess::interaction(game) = nullptr;
        // Both blocks drop the base, since it ends with this round while the blocks stay.
        game.getBlockGrid().getBlock(10, 10)->setGovernArea(nullptr);
        fighting.setGovernArea(nullptr);
    }
}

TEST_F(VirtualSimulationTest, WalkersArriveAndVehiclesFollowRoutes) {
    VirtualCharacter* walker = add(0, 0.0f);
    walker->getPerson()->orderMove(walker->getPosition() + Ogre::Vector3(3.0f, 0.0f, 0.0f), 2);
    block.addVirtualLeader(walker);
    // In combat only the vehicle cooldown runs.
    walker->abandonRoute(true);
    EXPECT_FLOAT_EQ(walker->getVehicleCooldown(), 60.0f);
    walker->update(2.0f, true);
    EXPECT_FLOAT_EQ(walker->getVehicleCooldown(), 58.0f);
    // The fight holds the walker back without cancelling the order.
    EXPECT_TRUE(walker->getPerson()->hasMoveOrder());
    // 6.6 x 2.0 covers the 3.0: there, and the order is done.
    walker->update(2.0f, false);
    // The step is cut to the goal: 13.2 would be possible, but the walker stops exactly at 3.
    EXPECT_FLOAT_EQ(walker->getPosition().x, blockCentre(3, 4).x + 3.0f);
    EXPECT_FALSE(walker->getPerson()->hasMoveOrder());

    // Without route nodes the vehicle drives straight at a fifth of its top
    // speed.
    TestSupport::VehicleKit vehicles;
    VehicleSpec& spec = vehicles.define();
    spec.max_speed = 10.0f;
    Vehicle& car = vehicles.spawn(&game, spec, walker->getPosition());
    RoadNetwork empty;
    GameTestAccess::roadNetwork(game) = &empty;
    const Ogre::Vector3 start = walker->getPosition();
    walker->setVehicle(&car);
    walker->getPerson()->orderMove(start + Ogre::Vector3(0.0f, 0.0f, 30.0f), 2);
    walker->moveAlong(2.0f, true);
    // A fifth of 10 for 2 seconds is 4, well short of the goal at 30, so the destination stays as
    // ordered.
    EXPECT_NEAR(walker->getPosition().z, start.z + 4.0f, 1e-3f);
    EXPECT_FLOAT_EQ(car.getPosition().z, walker->getPosition().z);
    EXPECT_EQ(walker->getDestination(), start + Ogre::Vector3(0.0f, 0.0f, 30.0f));

    // A goal the start cannot reach: with leave on arrival the vehicle is
    // left for 60 s.
    RoadNetwork cut;
    RoadNetworkNode node;
    node.position = start;
    cut.addNode(node);
    node.position = start + Ogre::Vector3(0.0f, 0.0f, 200.0f);
    // No link joins the two nodes, so the goal near the second cannot be reached from the first.
    cut.addNode(node);
    GameTestAccess::roadNetwork(game) = &cut;
    walker->getPerson()->orderMove(start + Ogre::Vector3(0.0f, 0.0f, 190.0f), 2);
    walker->moveAlong(2.0f, true);
    EXPECT_EQ(walker->getVehicle(), nullptr);
    EXPECT_FLOAT_EQ(walker->getVehicleCooldown(), 60.0f);
    // The networks are locals, so the game must not keep a pointer to them.
    GameTestAccess::roadNetwork(game) = nullptr;
}

}  // namespace
