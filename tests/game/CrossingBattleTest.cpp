/*
 * Plays two scenes on the demo map through real game updates: a rifle fight followed by a grenade
 * beside a crate, and a medic who heals a comrade and repairs a pickup. The fixture starts the map
 * and swaps the game's interaction for one that applies battle events and counts them, so the
 * tests can check both the effect and the event. start() has to run before soldierAt or any
 * update. The fixture's destructor puts the game's own interaction back before shutting the game
 * down. Both tests end by searching the captured log for failed checks and errors.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "config/SoldierGroup.h"
#include "config/StaticObjectSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/Grenade.h"
#include "items/ItemSlot.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterState.h"
#include "soldiers/Person.h"
#include "tests/support/ApplyingInteraction.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/ScriptedMetaGame.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestSupport::ApplyingInteraction;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

const float CROSSING_STEP = 1.0f / 60.0f;
// Dry ground of the demo map, and 10 further east.
const Ogre::Vector3 RIFLEMAN_SPOT(530.0f, 5.0f, 280.0f);
const Ogre::Vector3 TARGET_SPOT(540.0f, 5.0f, 280.0f);

// Counts the metagame's death events.
class KillFeedRecorder : public TestSupport::ScriptedMetaGame {
public:
    // Only counts and passes nothing on, so the test can tell a death reported once from one
    // reported twice.
    void sendCharacterKillEvent(const Person*, const Person*, const std::string&, int32_t) override { ++kills; }
    void sendCharacterDieEvent(const Person*) override { ++deaths; }
    int kills = 0;
    int deaths = 0;
};

// The demo map run by the game's own updates, its battle events applied as
// a replay applies them.
struct CrossingBattle : ::testing::Test {
    // The member initialisers have run by now, so recorder already exists; the application takes
    // it over and the raw pointer stays for reading the counters.
    CrossingBattle() { app.setMetaGameInterface(std::unique_ptr<MetaGameInterface>(recorder)); }
    ~CrossingBattle() override {
        // Without a world the map was never started, so there is nothing to restore or shut down.
        if (!game.getBlockGrid().getWorld())
            return;
        // The replacement may be a local of the test that is already gone, and events is destroyed
        // before game, so the game must not keep a pointer to either.
        GameTestAccess::interaction(game) = ownInteraction;
        game.uninit();
    }

    void start() {
        game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
        game.preInit();
        app.prepareModeChange(&game, nullptr);
        // Saved before the replacement goes in, since the destructor needs it to undo the swap.
        ownInteraction = GameTestAccess::interaction(game);
        events.reset(new ApplyingInteraction(&game));
        GameTestAccess::interaction(game) = events.get();
    }

    // A soldier of the faction's first group with models, as the soldiers'
    // end-to-end test makes him, standing on the ground at the spot.
    Character* soldierAt(int32_t factionId, const Ogre::Vector3& spot) {
        Faction* faction = game.getRegistry().getFaction(factionId);
        // ASSERT macros need a void function, so a missing faction or group gives null here and
        // the tests assert on the result.
        if (!faction)
            return nullptr;
        const SoldierGroup* group = nullptr;
        for (const auto& entry : faction->getSoldierGroups())
            if (!group && !entry.second->getModels().empty())
                group = entry.second.get();
        if (!group)
            return nullptr;
        Character* soldier =
            game.createCharacter(group->getModels()[0].name, 0, group->getId(), faction->getColour());
        Person* person = game.getRegistry().createPerson();
        person->setFactionId(factionId);
        person->setSoldierGroup(group->getId());
        soldier->setPerson(person);
        // The game's list takes charge of the soldier, so the tests never delete him.
        GameTestAccess::characters(game).push_back(soldier);
        WorldBlock* block = game.getBlockGrid().getBlockAt(spot);
        // The block lists the soldier and his person points back to the block; both sides are set
        // before the block is activated.
        block->addCharacter(soldier);
        person->setWorldBlock(block);
        GameTestAccess::activateBlock(*block);
        Ogre::Vector3 position = spot;
        // The spot's own height only serves the ground query; he is placed at the height it
        // returns.
        position.y = game.getBlockGrid().getGroundHeightWithObject(spot, nullptr, nullptr);
        soldier->setPosition(position);
        return soldier;
    }

    // Updates first and tests afterwards, so even a condition that already holds costs one update.
    // The number of steps is cut to a whole number: 0.5 seconds at 1/60 gives at most 30 updates.
    bool runUntil(float seconds, const std::function<bool()>& condition) {
        for (int32_t i = 0; i < int32_t(seconds / CROSSING_STEP); ++i) {
            game.update(CROSSING_STEP);
            if (condition())
                return true;
        }
        return false;
    }

    // Follows the active states down from the root and matches at any depth, so "root/5" also
    // holds while one of its substates is active.
    static bool inState(const Character* character, const std::string& name) {
        for (const State* state = character->getStateTree(); state; state = state->activeSubState())
            if (state->name() == name)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the capture, declared first, outlives the engine,
    // the application and the game, and the game goes before the application it points to.
    LogCapture capture;
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
    Application app;
    // Owned by the application.
    KillFeedRecorder* recorder = new KillFeedRecorder();
    Game game{&app};
    Interaction* ownInteraction = nullptr;
    std::unique_ptr<ApplyingInteraction> events;
};

// Also applies the vehicle health a repair sets, and keeps the RP paid.
class FieldToolEvents : public ApplyingInteraction {
public:
    explicit FieldToolEvents(Game* game) : ApplyingInteraction(game) {}
    void setVehicleHealth(Vehicle* vehicle, float health, bool) override {
        if (vehicle)
            vehicle->setHealth(health, nullptr);
    }
    // Records the amount without paying it, so the test can compare both the sum and the number of
    // payments.
    void awardRp(Character*, float amount, bool) override { rp.push_back(amount); }
    std::vector<float> rp;
};

// Returns the spec's own index, not its place in the list, and skips null entries. A key that is
// not found gives -1, which the callers assert against.
template <typename Spec>
int32_t crossingSpecIndex(const std::vector<Spec*>& specs, const std::string& key) {
    for (const Spec* spec : specs)
        if (spec && spec->key == key)
            return spec->getIndex();
    return -1;
}

TEST_F(CrossingBattle, RiflesKillAndGrenadesBreakCratesOnTheDemoMap) {
    start();
    Character* rifleman = soldierAt(0, RIFLEMAN_SPOT);
    Character* enemy = soldierAt(1, TARGET_SPOT);
    ASSERT_TRUE(rifleman && enemy);
    GameTestAccess::addMachines(game, 1);
    // The user's soldier decides which blocks stay active, so he is set before the blocks around
    // him are activated.
    game.setUserCharacter(0, rifleman);
    game.activateBlocksAround(nullptr, nullptr);
    // The condition never holds, so this just lets half a second of game time pass.
    runUntil(0.5f, [] { return false; });

    int32_t rifleIndex = -1;
    for (const WeaponSpec* spec : game.getContent().getWeaponSpecs())
        if (spec && spec->key == "rifle.weapon")
            rifleIndex = spec->getIndex();
    ASSERT_GE(rifleIndex, 0);
    // The test owns this rifle, which is why the loop below has to update it alongside the game.
    std::unique_ptr<Weapon> rifle(game.createWeapon(rifleIndex, -1));
    ASSERT_NE(rifle, nullptr);
    rifle->addToWorld();

    // Aimed shots at his chest until he falls.
    int32_t shots = 0;
    while (!enemy->isDead() && shots < 300) {
        // Both points are worked out anew for each shot, as the soldiers may move. At their
        // starting spots on level ground the line of fire is 9.5 east and 0.2 down.
        const Ogre::Vector3 muzzle = rifleman->getPosition() + Ogre::Vector3(0.5f, 1.4f, 0.0f);
        const Ogre::Vector3 target = enemy->getPosition() + Ogre::Vector3(0.0f, 1.2f, 0.0f);
        rifle->setPosition(muzzle);
        rifle->setOrientationFromDirection((target - muzzle).normalisedCopy());
        rifle->reload();
        if (rifle->fire(target, 1.0f, CROSSING_STEP, rifleman, 1.0f, false))
            ++shots;
        // Ten steps, a sixth of a second, give the bullet time to fly before the next shot.
        for (int32_t step = 0; step < 10; ++step) {
            rifle->update(CROSSING_STEP);
            game.update(CROSSING_STEP);
        }
    }
    rifle.reset();
    EXPECT_TRUE(enemy->isDead()) << shots << " shots";
    EXPECT_GT(events->count("fireBullet"), 0);
    // Being dead and entering the death state are separate: the state tree gets up to a second of
    // updates to follow.
    EXPECT_TRUE(runUntil(1.0f, [&] { return inState(enemy, "root/5"); }));
    EXPECT_EQ(recorder->kills, 1);
    EXPECT_EQ(recorder->deaths, 1);

    // An armed hand grenade beside a crate goes off after its fuse.
    StaticObject* crate = nullptr;
    for (StaticObject* object : game.getRegistry().getStaticObjects()) {
        const StaticObjectSpec* spec = object->getSpecification();
        // Takes the first object that a blast can destroy and that is still whole; otherwise the
        // checks below would prove nothing.
        if (!crate && spec && spec->destroy_on_blast && object->isDestructible() && object->isIntact())
            crate = object;
    }
    ASSERT_NE(crate, nullptr);
    int32_t grenadeIndex = -1;
    for (const GrenadeSpec* spec : game.getContent().getProjectileSpecs())
        if (spec && spec->key == "hand_grenade.projectile")
            grenadeIndex = spec->getIndex();
    ASSERT_GE(grenadeIndex, 0);
    Ogre::Vector3 beside = crate->getPosition() + Ogre::Vector3(1.0f, 0.0f, 0.0f);
    beside.y = game.getBlockGrid().getGroundHeightWithObject(beside, nullptr, nullptr) + 0.2f;
    Grenade* grenade = game.spawnGrenade(grenadeIndex, beside, Ogre::Vector3::ZERO, true, nullptr, "", -1);
    ASSERT_NE(grenade, nullptr);
    // Read before any update runs, so it holds the full fuse.
    const float fuse = grenade->getLifetime();
    // Stops half a second early to show that the crate is still whole, then allows one second for
    // the blast. With a fuse of 3 seconds, the crate must stand at 2.5 and be broken by 3.5.
    runUntil(fuse - 0.5f, [] { return false; });
    EXPECT_TRUE(crate->isIntact());
    EXPECT_TRUE(runUntil(1.0f, [&] { return !crate->isIntact(); }));

    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// Both sides carry the package's field tools: a medic's kit brings a wounded
// comrade to his feet, and a repair tool mends a damaged pickup and pays
// the repair reward.
TEST_F(CrossingBattle, FieldToolsHealAndRepairOnTheDemoMap) {
    start();
    FieldToolEvents tools(&game);
    // Replaces the interaction start() installed, so repairs and rewards reach the overrides
    // above.
    GameTestAccess::interaction(game) = &tools;
    for (const int32_t factionId : {0, 1}) {
        std::vector<std::string> keys;
        for (const WeaponSpec* spec : game.getRegistry().getFaction(factionId)->getSoldierGroup(0)->getWeapons())
            keys.push_back(spec->key);
        EXPECT_NE(std::find(keys.begin(), keys.end(), "medical_kit.weapon"), keys.end()) << factionId;
        EXPECT_NE(std::find(keys.begin(), keys.end(), "repair_tool.weapon"), keys.end()) << factionId;
    }
    const int32_t medicalKit = crossingSpecIndex(game.getContent().getWeaponSpecs(), "medical_kit.weapon");
    const int32_t repairTool = crossingSpecIndex(game.getContent().getWeaponSpecs(), "repair_tool.weapon");
    const int32_t pickupIndex = crossingSpecIndex(game.getContent().getVehicleSpecs(), "pickup");
    ASSERT_GE(medicalKit, 0);
    ASSERT_GE(repairTool, 0);
    ASSERT_GE(pickupIndex, 0);

    Character* medic = soldierAt(0, RIFLEMAN_SPOT);
    // He stands 1.2 east of the medic, while the point of use below is 0.8 east, which leaves it
    // 0.4 short of him.
    Character* comrade = soldierAt(0, RIFLEMAN_SPOT + Ogre::Vector3(1.2f, 0.0f, 0.0f));
    ASSERT_TRUE(medic && comrade);
    medic->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
    ItemSlot kits;
    kits.setIndex(medicalKit);
    kits.amount = 2;
    medic->getPerson()->setItemSlot(1, kits);
    // Wounded by hand, so the kit is the only thing under test.
    comrade->setWounded(true, Ogre::Vector3::UNIT_X);
    const Ogre::Vector3 reach = medic->getPosition() + Ogre::Vector3(0.8f, 1.0f, 0.0f);
    tools.useItem(medic, reach, medicalKit, false);
    EXPECT_FALSE(comrade->isWounded());
    EXPECT_EQ(tools.count("unwoundCharacter", comrade), 1);

    Vehicle* pickup = game.spawnVehicle(pickupIndex, RIFLEMAN_SPOT + Ogre::Vector3(3.0f, 1.0f, 0.0f), -1, -1,
                                        false, -1, -1, false);
    ASSERT_NE(pickup, nullptr);
    // Starts from a known health of 1.0; one use of the tool has to bring it to 2.0.
    pickup->setHealth(1.0f, nullptr);
    // Keeps the medic's reach but takes the pickup's height; the pickup was spawned 3.0 east of
    // the rifleman's spot, so the point lies on the near side of its centre.
    const Ogre::Vector3 atPickup(reach.x, pickup->getPosition().y, reach.z);
    tools.useItem(medic, atPickup, repairTool, false);
    EXPECT_FLOAT_EQ(pickup->getHealth(), 2.0f);
    const float multiplier = game.getMatchSettings().rp_multiplier;
    // Exactly one payment is expected: the match's multiplier, or 1.0 when that is zero or less. A
    // multiplier of 2 gives {2}, and 0 gives {1}.
    EXPECT_EQ(tools.rp, std::vector<float>{multiplier > 0.0f ? multiplier : 1.0f});

    // Catches trouble that the game logged but that changed none of the values checked above.
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

}  // namespace
