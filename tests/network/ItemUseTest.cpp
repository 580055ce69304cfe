#include "network/Interaction.h"

#include "ai/FighterAi.h"
#include "config/RewardConfig.h"
#include "core/RandomGenerator.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/Modifiers.h"
#include "definitions/WeaponSpec.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "network/ItemGroupConsume.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/ApplyingInteraction.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/WallPiece.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::SPOT;

// Applies what a use records, as the server's event handling does, and
// keeps the use's own traces: consumed item indexes, vehicle healths, spoken
// keys and rewards.
class ItemUseEvents : public TestSupport::ApplyingInteraction {
public:
    explicit ItemUseEvents(Game* game) : ApplyingInteraction(game) {}
    void consumeItems(Character* character, const PickupId& item, bool) override {
        consumed.push_back(item.getItemIndex());
        ItemGroupConsume consume(getGame(), character);
        PickupId parts(item);
        parts.extract(consume);
    }
    void setVehicleHealth(Vehicle* vehicle, float health, bool) override {
        healths.push_back(health);
        if (vehicle)
            vehicle->setHealth(health, nullptr);
    }
    void characterSay(Character*, const std::string& key, const Replacements&, bool) override {
        said.push_back(key);
    }
    void giveReward(Character*, const RewardPair& pair, bool) override { rewards.push_back(pair); }

    // Drops what was noted so far.
    void forget() {
        events.clear();
        subjects.clear();
        consumed.clear();
    }

    std::vector<int32_t> consumed;
    std::vector<float> healths;
    std::vector<std::string> said;
    std::vector<RewardPair> rewards;
};

// A user of faction 0 at the kit's spot facing +x with a tool in his
// secondary slot; soldiers and vehicles made here are in the game's lists.
struct ItemUseFixture : ::testing::Test {
    ItemUseFixture() {
        GameTestAccess::interaction(kit.game) = &events;
        user = soldierAt(SPOT, 0);
        user->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
    }
    ~ItemUseFixture() override {
        kit.releaseListed();
        GameTestAccess::interaction(kit.game) = kit.interaction.get();
    }

    Fighter* soldierAt(const Ogre::Vector3& position, int32_t faction, WorldBlock* listedIn = nullptr) {
        return kit.placeSoldier(position, faction, listedIn);
    }
    // A tool of the state in the user's secondary slot, amount units of it.
    WeaponSpec* tool(int32_t state, int32_t amount = 50) {
        WeaponSpec* spec = kit.addWeapon("tool" + std::to_string(kit.game.getContent().getWeaponSpecs().size()));
        spec->slot = 1;
        spec->weaponClass = 5;
        spec->characterState = state;
        ItemSlot slot;
        slot.setIndex(spec->getIndex());
        slot.amount = amount;
        user->getPerson()->setItemSlot(1, slot);
        return spec;
    }
    Ogre::Vector3 usePoint() const { return user->getPosition() + Ogre::Vector3(0.8f, 0.8f, 0.0f); }
    void use(const WeaponSpec* spec, bool replaying = false) {
        events.useItem(user, usePoint(), spec ? spec->getIndex() : -1, replaying);
    }
    Vehicle& vehicleAt(const Ogre::Vector3& position, float health) {
        if (vehicles.specs.empty())
            vehicles.define().max_health = 10.0f;
        Vehicle& vehicle = vehicles.spawn(&kit.game, *vehicles.specs.front(), position);
        vehicle.setActive(true);
        vehicle.setHealth(health, nullptr);
        GameTestAccess::vehicles(kit.game).push_back(&vehicle);
        return vehicle;
    }
    // A box piece across x in front of the spot at distance z, top at the
    // height.
    StaticObject* pieceAt(float z, float top, bool walkable) {
        statics.push_back(TestSupport::makeWallPiece(&kit.game, SPOT + Ogre::Vector3(-1.0f, 0.0f, z),
                                                     SPOT + Ogre::Vector3(1.0f, 0.0f, z), top));
        StaticObject* object = statics.back().get();
        object->setCollides(true);
        object->setWalkable(walkable);
        kit.game.getBlockGrid().getBlockAt(object->getPosition())->addStaticObject(object);
        return object;
    }
    bool place(Ogre::Vector3& position, Ogre::Vector3& push) {
        Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
        return events.checkItemPlacement(user, nullptr, position, orientation, push);
    }

    TestSupport::LogCapture capture;
    TestSupport::AiKit kit;
    ItemUseEvents events{&kit.game};
    TestSupport::VehicleKit vehicles;
    std::vector<std::unique_ptr<StaticObject>> statics;
    Fighter* user = nullptr;
};

// A chance of 2.5 is two certain stuns and a third one half the time; each
// effect uses one tool up.
TEST_F(ItemUseFixture, AChanceAboveOneGivesFurtherTries) {
    WeaponSpec* stunner = tool(2, 100000);
    stunner->success_probability = 2.5f;
    Fighter* enemy = soldierAt(SPOT + Ogre::Vector3(1.2f, 0.0f, 0.0f), 1);
    seedRandom(7);
    int32_t third = 0;
    const int32_t uses = 400;
    for (int32_t i = 0; i < uses; ++i) {
        events.forget();
        use(stunner);
        const int stuns = events.count("stunCharacter", enemy);
        ASSERT_TRUE(stuns == 2 || stuns == 3) << stuns;
        EXPECT_EQ(events.consumed, std::vector<int32_t>(size_t(stuns), stunner->getIndex()));
        third += stuns == 3 ? 1 : 0;
    }
    EXPECT_GT(third, uses * 2 / 5);
    EXPECT_LT(third, uses * 3 / 5);
    EXPECT_EQ(user->getPerson()->getItemSlot(1).amount, 100000 - 2 * uses - third);
}

// A medical kit heals a wounded friend; an enemy only when his carried
// item leaves the state alone. A deadly tool spares a friend without
// friendly fire, not the enemy beside him. A client's own call does
// nothing; the replay does.
TEST_F(ItemUseFixture, AMedicalKitHealsFriendsAndUnprotectedEnemies) {
    WeaponSpec* medkit = tool(4);
    Fighter* friendly = soldierAt(SPOT + Ogre::Vector3(1.2f, 0.0f, 0.3f), 0);
    friendly->setWounded(true, Ogre::Vector3::UNIT_X);
    events.setApplying(false);
    use(medkit);
    EXPECT_TRUE(friendly->isWounded());
    use(medkit, true);
    EXPECT_FALSE(friendly->isWounded());
    EXPECT_EQ(events.consumed, std::vector<int32_t>{medkit->getIndex()});
    events.setApplying(true);

    Fighter* enemy = soldierAt(SPOT + Ogre::Vector3(1.2f, 0.0f, -0.3f), 1);
    CarryItemSpec* charm = kit.addCarryItem("charm");
    charm->modifiers.melee_hit_result.emplace_back();
    charm->modifiers.melee_hit_result.back().set(4, 0, false);
    ItemSlot carried;
    carried.setIndex(charm->getIndex());
    carried.amount = 1;
    enemy->getPerson()->setItemSlot(4, carried);
    enemy->setWounded(true, Ogre::Vector3::UNIT_X);
    use(medkit);
    EXPECT_TRUE(enemy->isWounded());
    carried.amount = 0;
    enemy->getPerson()->setItemSlot(4, carried);
    use(medkit);
    EXPECT_FALSE(enemy->isWounded());
    EXPECT_EQ(events.consumed.size(), 2u);

    WeaponSpec* knife = tool(1);
    events.forget();
    use(knife);
    EXPECT_EQ(events.count("stabCharacter", friendly), 0);
    EXPECT_EQ(events.count("stabCharacter", enemy), 1);
    EXPECT_EQ(events.consumed, std::vector<int32_t>{knife->getIndex()});

    // No definition: nothing at all.
    events.forget();
    use(nullptr);
    events.useItem(user, usePoint(), 99, false);
    EXPECT_TRUE(events.events.empty());
}

// A repair tool raises the first damaged vehicle in reach, capped at its
// maximum, and pays the repair rewards by the gain (the cooperative one
// with a seat taken). A whole vehicle first in reach ends the use.
TEST_F(ItemUseFixture, ARepairToolMendsTheFirstVehicleInReach) {
    WeaponSpec* wrench = tool(4);
    wrench->affect_characters = false;
    wrench->affect_vehicles = true;
    wrench->success_probability = -3.0f;
    RewardConfig& rewards = kit.game.getContent().getRewardConfig();
    rewards.getReward(RewardConfig::REPAIR).xp.set(0.0f, 2.0f);
    rewards.getReward(RewardConfig::REPAIR_COOP).rp.set(1.0f, 1.0f);

    Vehicle& whole = vehicleAt(SPOT + Ogre::Vector3(2.5f, 0.0f, 0.0f), 10.0f);
    Vehicle& damaged = vehicleAt(SPOT + Ogre::Vector3(0.8f, 0.0f, 2.6f), 4.0f);
    use(wrench);
    EXPECT_TRUE(events.healths.empty());
    EXPECT_TRUE(events.consumed.empty());
    EXPECT_FLOAT_EQ(damaged.getHealth(), 4.0f);

    whole.setActive(false);
    use(wrench);
    EXPECT_FLOAT_EQ(damaged.getHealth(), 7.0f);
    ASSERT_EQ(events.rewards.size(), 1u);
    EXPECT_FLOAT_EQ(events.rewards[0].xp.getValue(1.0f), 6.0f);
    EXPECT_EQ(events.consumed, std::vector<int32_t>{wrench->getIndex()});

    Fighter* driver = soldierAt(SPOT + Ogre::Vector3(10.0f, 0.0f, 10.0f), 0);
    damaged.setSlotCharacter(0, driver);
    use(wrench);
    EXPECT_FLOAT_EQ(damaged.getHealth(), 10.0f);
    ASSERT_EQ(events.rewards.size(), 3u);
    EXPECT_FLOAT_EQ(events.rewards[1].xp.getValue(1.0f), 6.0f);
    EXPECT_FLOAT_EQ(events.rewards[2].rp.getValue(1.0f), 4.0f);
    damaged.setSlotCharacter(0, nullptr);
}

TEST_F(ItemUseFixture, ThePlacementStandsInFrontOfTheSoldier) {
    Ogre::Vector3 position;
    Ogre::Vector3 push;
    ASSERT_TRUE(place(position, push));
    EXPECT_TRUE(position.positionEquals(SPOT + Ogre::Vector3(0.0f, 0.0f, 1.05f), 1e-5f));
    EXPECT_EQ(push, Ogre::Vector3::ZERO);

    // Out of the world there is no block to stand in.
    user->setPosition(Ogre::Vector3(-50.0f, 0.0f, -50.0f));
    EXPECT_FALSE(place(position, push));
    EXPECT_EQ(push, Ogre::Vector3::ZERO);
}

// The box stands 0.1 above the soldier's feet: a low walkable piece below
// that leaves room, one reaching into the box does not, and a broken one
// never counts.
TEST_F(ItemUseFixture, LowWalkableObjectsLeaveRoom) {
    Ogre::Vector3 position;
    Ogre::Vector3 push;
    pieceAt(1.05f, 0.05f, true);
    EXPECT_TRUE(place(position, push));
    StaticObject* step = pieceAt(1.05f, 0.3f, true);
    EXPECT_FALSE(place(position, push));
    EXPECT_NE(push, Ogre::Vector3::ZERO);
    step->setIntact(false);
    EXPECT_TRUE(place(position, push));
    EXPECT_EQ(push, Ogre::Vector3::ZERO);
}

// Only soldiers listed in the placement's own block stand in the way.
TEST_F(ItemUseFixture, SoldiersInTheWayBlockOnlyFromTheirBlock) {
    Ogre::Vector3 position;
    Ogre::Vector3 push;
    const Ogre::Vector3 spot = SPOT + Ogre::Vector3(0.0f, 0.0f, 1.05f);
    Fighter* neighbour = soldierAt(spot, 1, kit.game.getBlockGrid().getBlock(4, 4));
    EXPECT_TRUE(place(position, push));
    EXPECT_EQ(push, Ogre::Vector3::ZERO);
    soldierAt(spot, 1);
    EXPECT_FALSE(place(position, push));
    EXPECT_NE(push, Ogre::Vector3::ZERO);
    (void)neighbour;
}

// A blocked deploy says so, tells the AI driving the user and neither
// creates nor uses up anything; a free one creates the instance and uses
// the item up.
TEST_F(ItemUseFixture, ABlockedDeployCreatesNothing) {
    WeaponSpec* crate = tool(0);
    crate->spawnInstanceClass = 3;
    FighterAi* ai = kit.addAi(user);
    const Ogre::Vector3 ahead = user->getOrientation() * Ogre::Vector3::UNIT_Z;
    Fighter* blocker = soldierAt(SPOT + ahead * 1.05f, 1);
    use(crate);
    EXPECT_EQ(events.said, std::vector<std::string>{"Hmm.. not enough room here"});
    EXPECT_TRUE(ai->isDeployBlocked());
    EXPECT_TRUE(events.consumed.empty());
    EXPECT_FALSE(capture.contains("creating instance"));

    blocker->setPosition(SPOT - ahead * 5.0f);
    use(crate);
    EXPECT_TRUE(capture.contains("WARNING, creating instance of class 3, invalid type -1"));
    EXPECT_EQ(events.consumed, std::vector<int32_t>{crate->getIndex()});
}

}  // namespace
