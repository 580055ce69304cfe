/*
 * Exercises a loose item's physics, timing, visibility and stream form with a subclass that counts
 * the callbacks it gets. The fixture owns the particle system and the items placed in it. An
 * item's motion lives in its particle, which it has only while in the world; velocity is the step
 * from the old position to the present one. Most tests call update directly and leave the particle
 * system still, so a velocity they set stays as it is. Only the resting test runs particles, item
 * and ground contact together, in the game's order.
 */
#include "items/FreeItem.h"

#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "core/RandomGenerator.h"
#include "core/physics/ParticleSystem.h"
#include "game/Game.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

using TestSupport::RecordingAuralManager;

namespace {

using TestSupport::STEP;

// Counts what the item tells its subclasses.
class CountingItem : public FreeItem {
public:
    void onExpired() override { ++expired; }
    void onStop() override { ++stopped; }
    // The base version must still run, as it is what changes the gravity and damping checked in
    // the water test.
    void applyWaterPhysics() override {
        ++waterSwitches;
        FreeItem::applyWaterPhysics();
    }
    // As weapons do: kept for the player for the lock time.
    void reserveFor(const std::string& name) override { startReservation(name, lockTime); }

    int expired = 0;
    int stopped = 0;
    int waterSwitches = 0;
    // Negative means no lock time, and a reservation made with it does not take hold.
    float lockTime = -1.0f;
};

// A game with an item particle system; items made here join it.
struct ItemWorld : ::testing::Test {
    ItemWorld() {
        GameTestAccess::itemParticles(game) = new Verlet::ParticleSystem(1, 1.0f);
        GameTestAccess::auralManager(game) = &aural;
    }
    // Order matters: the items go first, while the particle system holding their particles still
    // exists. Only then is the system deleted, and the pointer is cleared so that the game,
    // destroyed later as a member, does not see freed memory.
    ~ItemWorld() override {
        items.clear();
        GameTestAccess::auralManager(game) = nullptr;
        delete GameTestAccess::itemParticles(game);
        GameTestAccess::itemParticles(game) = nullptr;
    }

    // In the world at the position, still.
    CountingItem& place(const Ogre::Vector3& position = Ogre::Vector3(50.0f, 20.0f, 50.0f)) {
        items.emplace_back(new CountingItem());
        CountingItem& item = *items.back();
        item.setup("item", &game);
        item.addToWorld();
        item.setPosition(position);
        return item;
    }
    // Leaves exactly one local user. An empty name goes with platform id 0, and any other name
    // with a nonzero id.
    void setLocalPlayer(const std::string& name) {
        std::vector<UserInitData>& users = GameTestAccess::userInitData(game);
        users.assign(1, UserInitData(true));
        users[0].name = name;
        users[0].platform_id = name.empty() ? 0 : 7;
    }

    RecordingAuralManager aural;
    Game game{nullptr};
    std::vector<std::unique_ptr<CountingItem>> items;
};

// One update of the game's items as the game runs it: the particles move,
// then each item updates and meets the ground. The ground here is flat at
// the height; the pass keeps the game's order and constants.
void stepOverFlatGround(Game& game, FreeItem& item, float groundHeight, bool force = false) {
    game.getItemParticleSystem()->update(STEP);
    item.update(STEP);
    const float speed = item.getVelocity().length();
    const Ogre::Vector3 bottom = item.getPosition() - Ogre::Vector3(0.0f, item.getRadius(), 0.0f);
    if ((force || speed > 0.003f) && groundHeight > bottom.y) {
        float impact = 0.0f;
        // Only the height is corrected; x and z stay where the item came down.
        item.groundContact(Ogre::Vector3(bottom.x, groundHeight + 0.8f * item.getRadius(), bottom.z),
                           Ogre::Vector3::UNIT_Y, true, impact);
        item.onTerrainImpact(impact);
    }
}

TEST_F(ItemWorld, ANewItemIsNowhereAndKeepsItsTime) {
    CountingItem item;
    // Without a particle there is no position to report, and the item answers with this fixed one.
    EXPECT_EQ(item.getPosition(), Ogre::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(item.getVelocity(), Ogre::Vector3::ZERO);
    EXPECT_FALSE(item.isInWorld());
    item.update(5.0f);
    // Time does not run outside the world: 5 seconds pass and the initial 3 are still there.
    EXPECT_FLOAT_EQ(item.getLifetime(), 3.0f);
    EXPECT_FALSE(item.isExpired());

    // Without a game there is no particle system to join.
    item.addToWorld();
    EXPECT_FALSE(item.isInWorld());
    // The velocity has no particle to go to and is lost, so it still reads as zero.
    item.setVelocity(Ogre::Vector3::UNIT_X);
    EXPECT_EQ(item.getVelocity(), Ogre::Vector3::ZERO);
}

TEST_F(ItemWorld, LifetimeAndExpiry) {
    CountingItem& item = place();
    // 0.02 seconds outlast one step but not two, so the item expires on the second update.
    item.setLifetime(true, 0.02f);
    item.update(STEP);
    EXPECT_FALSE(item.isExpired());
    EXPECT_EQ(item.expired, 0);
    item.update(STEP);
    EXPECT_TRUE(item.isExpired());
    EXPECT_EQ(item.expired, 1);

    CountingItem& endless = place();
    // An untimed item ignores its remaining time, even a negative one, and ends only when told to.
    endless.setLifetime(false, -5.0f);
    endless.update(STEP);
    EXPECT_FALSE(endless.isExpired());
    endless.expireNow();
    EXPECT_TRUE(endless.isExpired());
    EXPECT_FLOAT_EQ(endless.getLifetime(), -1.0f);

    // Leaving the world gives the particle back.
    EXPECT_EQ(game.getItemParticleSystem()->particleCount(), 2);
    // Both items have expired and still hold their particles: expiry alone does not take an item
    // out of the world.
    item.removeFromWorld();
    EXPECT_FALSE(item.isInWorld());
    EXPECT_EQ(item.getPosition(), Ogre::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(game.getItemParticleSystem()->particleCount(), 1);
}

TEST_F(ItemWorld, DisplayOffsetsDecayOrDrop) {
    struct Case {
        Ogre::Vector3 offset;
        Ogre::Vector3 after;
    };
    // An update takes a tenth off the offset, so 1 becomes 0.9 and -2 becomes -1.8. An offset that
    // is too long is dropped at once instead: the first, about 3.61 long, vanishes, while the
    // last, about 2.83 long, still shrinks.
    const Case cases[] = {
        {Ogre::Vector3(3.0f, 2.0f, 0.0f), Ogre::Vector3::ZERO},
        {Ogre::Vector3(1.0f, 1.0f, 0.0f), Ogre::Vector3(0.9f, 0.9f, 0.0f)},
        {Ogre::Vector3(-2.0f, 0.0f, 2.0f), Ogre::Vector3(-1.8f, 0.0f, 1.8f)},
    };
    CountingItem& item = place();
    for (const Case& c : cases) {
        item.setDisplayOffset(c.offset);
        item.update(STEP);
        TestSupport::expectNear(item.getDisplayOffset(), c.after);
    }
}

TEST_F(ItemWorld, ReservationsAndVisibility) {
    CountingItem& plain = place();
    plain.setReservedFor("alpha");
    // No lock time: no reservation.
    EXPECT_EQ(plain.getReservedFor(), "");

    CountingItem& kept = place();
    kept.lockTime = 10.0f;
    kept.setReservedFor("alpha");
    EXPECT_EQ(kept.getReservedFor(), "alpha");

    game.setFovEnabled(false);
    struct Case {
        const char* localPlayer;
        bool visible;
    };
    // A reserved item is hidden from other players, shown to the one it is kept for, and shown
    // when the local player has no name.
    const Case cases[] = {{"beta", false}, {"alpha", true}, {"", true}};
    for (const Case& c : cases) {
        setLocalPlayer(c.localPlayer);
        kept.updateVisual();
        EXPECT_EQ(kept.isVisible(), c.visible) << c.localPlayer;
    }

    // With the field of view on, only a dropped item follows the rule, and
    // nothing is in view on the server.
    game.setFovEnabled(true);
    setLocalPlayer("");
    // Not dropped yet, so updateVisual leaves the visibility as it was set here.
    kept.setVisible(true);
    kept.updateVisual();
    EXPECT_TRUE(kept.isVisible());
    kept.setDropped(true);
    kept.updateVisual();
    // The empty player name would allow it to be seen, so it is the field of view that hides it
    // now.
    EXPECT_FALSE(kept.isVisible());

    // 599 steps fall just short of the 10 second lock, and the two steps' worth after them goes
    // past it. The checks stay clear of the exact end, where rounding in the sum could decide.
    for (int32_t i = 0; i < 599; ++i)
        kept.update(STEP);
    EXPECT_EQ(kept.getReservedFor(), "alpha");
    kept.update(2.0f * STEP);
    EXPECT_EQ(kept.getReservedFor(), "");
    // An ended reservation goes back to the same state as one never made: no name and a timer of
    // -1.
    EXPECT_FLOAT_EQ(kept.getReservationTimer(), -1.0f);
}

TEST_F(ItemWorld, StreamRoundTrip) {
    CountingItem& source = place(Ogre::Vector3(10.0f, 5.0f, 20.0f));
    // Setting the velocity keeps the old position and moves the present one, so the source is now
    // at x 10.1.
    source.setVelocity(Ogre::Vector3(0.1f, 0.0f, 0.0f));
    source.setLifetime(false, 12.5f);
    source.randomizeSpin();
    source.lockTime = 4.0f;
    source.setReservedFor("alpha");
    std::ostringstream out;
    source.write(out);

    CountingItem& copy = place(Ogre::Vector3(10.0f, 5.5f, 20.0f));
    std::istringstream in(out.str());
    copy.read(in, false);
    EXPECT_TRUE(copy.isInWorld());
    EXPECT_EQ(copy.getPosition(), source.getPosition());
    // The old position travels too, and with it the velocity.
    EXPECT_EQ(copy.getParticle()->oldPosition(), source.getParticle()->oldPosition());
    EXPECT_FLOAT_EQ(copy.getLifetime(), 12.5f);
    EXPECT_FALSE(copy.isTimed());
    EXPECT_EQ(copy.getSpin(), source.getSpin());
    // The copy's own lockTime is still -1, so name and timer can only have come from the stream.
    EXPECT_EQ(copy.getReservedFor(), "alpha");
    EXPECT_FLOAT_EQ(copy.getReservationTimer(), 4.0f);
    // The jump to the corrected place is smoothed.
    TestSupport::expectNear(copy.getDisplayOffset(), Ogre::Vector3(-0.1f, 0.5f, 0.0f));

    // A new item read in world starts without an offset.
    CountingItem fresh;
    fresh.setup("fresh", &game);
    std::istringstream again(out.str());
    fresh.read(again, false);
    EXPECT_EQ(fresh.getPosition(), source.getPosition());
    EXPECT_EQ(fresh.getDisplayOffset(), Ogre::Vector3::ZERO);
    // Not one of the fixture's items, so it leaves the world by hand.
    fresh.removeFromWorld();

    // Out of the world, even when the rest is skipped.
    CountingItem& removed = place();
    removed.setLifetime(true, 2.0f);
    std::ostringstream gone;
    CountingItem nowhere;
    nowhere.setLifetime(true, 9.0f);
    nowhere.write(gone);
    // An item outside the world writes no positions, which makes its record 30 bytes long.
    EXPECT_EQ(gone.str().size(), 1u + 4u + 1u + 16u + 4u + 4u);
    std::istringstream skipped(gone.str());
    // Skipping still takes the item out of the world, but its lifetime stays at 2 and does not
    // become the 9 in the stream. The whole record is consumed, so a reader of what follows would
    // start at the right byte.
    removed.read(skipped, true);
    EXPECT_FALSE(removed.isInWorld());
    EXPECT_FLOAT_EQ(removed.getLifetime(), 2.0f);
    EXPECT_EQ(skipped.tellg(), std::streampos(gone.str().size()));
}

TEST_F(ItemWorld, GroundContactsBounceRestAndCap) {
    struct Case {
        const char* name;
        Ogre::Vector3 velocity;
        Ogre::Vector3 normal;
        bool allowRest;
        Ogre::Vector3 leaving;
        bool active;
        float impact;
    };
    // Falling at 0.05 comes back at 0.015, three tenths of it. The wall hit at 0.5 would give 0.15
    // and is held to 0.1, while the reported impact is still the full 0.5. Slow sliding stops in
    // both cases, but the particle goes to sleep only where resting is allowed, which it is not on
    // a vehicle.
    const Case cases[] = {
        {"falling", Ogre::Vector3(0.0f, -0.05f, 0.0f), Ogre::Vector3::UNIT_Y, true, Ogre::Vector3(0.0f, 0.015f, 0.0f),
         true, 0.05f},
        {"sliding", Ogre::Vector3(0.004f, 0.0f, 0.0f), Ogre::Vector3::UNIT_Y, true, Ogre::Vector3::ZERO, false, 0.0f},
        {"on a vehicle", Ogre::Vector3(0.004f, 0.0f, 0.0f), Ogre::Vector3::UNIT_Y, false, Ogre::Vector3::ZERO, true,
         0.0f},
        {"wall", Ogre::Vector3(-0.5f, 0.0f, 0.0f), Ogre::Vector3::UNIT_X, true, Ogre::Vector3(0.1f, 0.0f, 0.0f), true,
         0.5f},
    };
    for (const Case& c : cases) {
        CountingItem& item = place(Ogre::Vector3(10.0f, 10.0f, 10.0f));
        item.setOrientationFromDirection(Ogre::Vector3(0.6f, 0.0f, 0.8f));
        item.setVelocity(c.velocity);
        const Ogre::Quaternion spinBefore = item.getSpin();
        float impact = 0.0f;
        // One unit away from the item, so the check on the old position shows that the contact
        // moved it here.
        const Ogre::Vector3 point(11.0f, 10.0f, 10.0f);
        item.groundContact(point, c.normal, c.allowRest, impact);
        TestSupport::expectNear(item.getVelocity(), c.leaving);
        EXPECT_EQ(item.getParticle()->isActive(), c.active) << c.name;
        EXPECT_NEAR(impact, c.impact, 1e-6f) << c.name;
        EXPECT_EQ(item.getContactNormal(), c.normal) << c.name;
        EXPECT_EQ(item.getParticle()->oldPosition(), point) << c.name;
        // In these cases an inactive particle means the item came to rest, and only then does its
        // spin change.
        const bool rested = !c.active;
        EXPECT_EQ(item.getSpin() != spinBefore, rested) << c.name;
    }
}

TEST_F(ItemWorld, PushesSpinsAndWater) {
    struct Push {
        float length;
        float moved;
    };
    // A push passes on its full length up to a limit of 0.1: a length of 1 moves the item by 0.1,
    // and 0.05 moves it by 0.05.
    for (const Push& p : {Push{1.0f, 0.1f}, Push{0.05f, 0.05f}}) {
        CountingItem& item = place();
        // Put to sleep first, to show that a push wakes the item.
        item.getParticle()->setActive(false);
        item.onCharacterContact(nullptr, Ogre::Vector3(0.0f, 0.0f, p.length), 0.0f);
        EXPECT_NEAR(item.getVelocity().z, p.moved, 1e-5f);
        EXPECT_TRUE(item.getParticle()->isActive());
    }

    // Forward along the normal: nothing to level.
    CountingItem& upright = place();
    // The part of the forward axis that lies in the surface is zero here, so there is no direction
    // to turn towards. The orientation must come through unchanged.
    upright.setOrientationFromDirection(Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion standing = upright.getOrientation();
    upright.alignToSurface(Ogre::Vector3::UNIT_Y);
    EXPECT_EQ(upright.getOrientation(), standing);
    TestSupport::expectNear(upright.getForward(), Ogre::Vector3::UNIT_Y);

    // A spinning item that slows down stops once.
    CountingItem& spinning = place();
    spinning.randomizeSpin();
    // Fast enough for the spin to go on, so one update turns the item away from its identity
    // orientation.
    spinning.setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
    spinning.update(STEP);
    EXPECT_NE(spinning.getOrientation(), Ogre::Quaternion::IDENTITY);
    spinning.setPosition(spinning.getPosition());
    // Slow enough to stop. Two updates follow, and the count of 1 shows that onStop is not
    // repeated while the item stays slow.
    spinning.setVelocity(Ogre::Vector3(0.01f, 0.0f, 0.0f));
    spinning.update(STEP);
    spinning.update(STEP);
    EXPECT_EQ(spinning.stopped, 1);

    // Into water once, out again with its own gravity.
    CountingItem& sinking = place(Ogre::Vector3(5.0f, 2.05f, 5.0f));
    sinking.setGravity(-4.0f);
    // Three updates below the surface must switch the physics once, on entry, and not at every
    // step.
    for (float height : {1.99f, 1.5f, 1.0f}) {
        sinking.setPosition(Ogre::Vector3(5.0f, height, 5.0f));
        sinking.update(STEP);
    }
    EXPECT_EQ(sinking.waterSwitches, 1);
    // Water replaces the item's own gravity of -4 with -10 and adds damping. The -4 has to be
    // remembered, because it returns when the item comes out.
    EXPECT_EQ(sinking.getParticle()->acceleration(), Ogre::Vector3(0.0f, -10.0f, 0.0f));
    EXPECT_FLOAT_EQ(sinking.getParticle()->damping(), 0.85f);
    sinking.setPosition(Ogre::Vector3(5.0f, 2.5f, 5.0f));
    sinking.update(STEP);
    EXPECT_FALSE(sinking.isInWater());
    EXPECT_EQ(sinking.getParticle()->acceleration(), Ogre::Vector3(0.0f, -4.0f, 0.0f));
    EXPECT_FLOAT_EQ(sinking.getParticle()->damping(), 1.0f);
}

TEST_F(ItemWorld, OnlyHardImpactsAreHeard) {
    CountingItem& item = place();
    // The limit itself is silent: 0.015 is not heard and 0.0151 is.
    item.onTerrainImpact(0.015f);
    item.onStaticObjectImpact(nullptr, 0.01f);
    EXPECT_TRUE(aural.playedEntries.empty());
    item.onTerrainImpact(0.0151f);
    EXPECT_EQ(aural.playedEntries.size(), 1u);
    item.onStaticObjectImpact(nullptr, 0.2f);
    EXPECT_EQ(aural.playedEntries.size(), 2u);
}

TEST_F(ItemWorld, ADroppedItemComesToRestOnTheGround) {
    CountingItem& item = place(Ogre::Vector3(100.0f, 12.0f, 100.0f));
    // Untimed, so the item cannot expire while it is falling.
    item.setLifetime(false, 0.0f);
    // The step limit ends the loop if the item never settles, and the check after it then fails.
    for (int32_t step = 0; step < 600 && item.getParticle()->isActive(); ++step)
        stepOverFlatGround(game, item, 10.0f);
    EXPECT_FALSE(item.getParticle()->isActive());
    // Ground at 10 plus 0.8 of the radius of 0.1.
    EXPECT_NEAR(item.getPosition().y, 10.08f, 1e-4f);
    EXPECT_EQ(item.getVelocity(), Ogre::Vector3::ZERO);
    EXPECT_EQ(item.getContactNormal(), Ogre::Vector3::UNIT_Y);
    // At rest it stays put.
    for (int32_t step = 0; step < 10; ++step)
        stepOverFlatGround(game, item, 10.0f);
    EXPECT_NEAR(item.getPosition().y, 10.08f, 1e-4f);
}

TEST_F(ItemWorld, OrientationsPointTheForwardAxis) {
    CountingItem& item = place();
    // Of unit length, as is steep below, so both compare directly with the forward axis.
    const Ogre::Vector3 flat(0.6f, 0.0f, -0.8f);
    item.setOrientationFromDirection(flat);
    TestSupport::expectNear(item.getForward(), flat);
    const Ogre::Vector3 steep = Ogre::Vector3(0.0f, 0.8f, 0.6f);
    item.setOrientationFromDirection(steep);
    TestSupport::expectNear(item.getForward(), steep);
    const Ogre::Vector3 reference = Ogre::Vector3::UNIT_Z;
    // The reference changes how the item is rolled about its forward axis, not where that axis
    // points. The end of the test shows the two orientations differ.
    item.setOrientationFromDirection(steep, &reference);
    TestSupport::expectNear(item.getForward(), steep);

    // The target direction comes first and the local axis second: the item's own Z ends up
    // pointing along the world's Y.
    item.rotateLocalAxisTo(Ogre::Vector3::UNIT_Y, Ogre::Vector3::UNIT_Z);
    TestSupport::expectNear(item.getOrientation() * Ogre::Vector3::UNIT_Z, Ogre::Vector3::UNIT_Y);

    // A direction gives the same orientation again, whatever was set between.
    item.setOrientationFromDirection(flat);
    const Ogre::Quaternion fromFlat = item.getOrientation();
    item.rotateLocalAxisTo(Ogre::Vector3::UNIT_Y, Ogre::Vector3::UNIT_Z);
    item.setOrientationFromDirection(flat);
    // An exact comparison, so the orientation has to be built from the direction alone. Turning on
    // from the present orientation would bring in rounding from whatever was set before.
    EXPECT_EQ(item.getOrientation(), fromFlat);
    item.setOrientationFromDirection(steep);
    const Ogre::Quaternion fromSteep = item.getOrientation();
    item.setOrientationFromDirection(steep, &reference);
    EXPECT_NE(item.getOrientation(), fromSteep);
    item.setOrientationFromDirection(steep);
    EXPECT_EQ(item.getOrientation(), fromSteep);
}

// Bytes from a peer never leave a particle out of the finite world.
TEST_F(ItemWorld, FuzzedStreamsKeepParticlesFinite) {
    CountingItem& source = place(Ogre::Vector3(3.0f, 4.0f, 5.0f));
    // Gives the seed record a reservation, so that it has a name in it for the fuzzing to work on.
    source.lockTime = 2.0f;
    source.setReservedFor("alpha");
    std::ostringstream inWorld;
    source.write(inWorld);
    CountingItem nowhere;
    std::ostringstream outOfWorld;
    nowhere.write(outOfWorld);
    // A record built by hand: the in-world byte, then six NaN floats in place of the position and
    // old position, 1 + 24 = 25 bytes. The rest comes from the real record starting at offset 25.
    std::string nan(1, '\1');
    for (int i = 0; i < 6; ++i) {
        const float value = std::nanf("");
        nan.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    nan += inWorld.str().substr(25);

    CountingItem& target = place();
    TestSupport::fuzzBytes({inWorld.str(), outOfWorld.str(), nan}, 11, 3000, [&](const std::string& bytes) {
        // The same bytes are read both ways, one after the other into the same target, so the
        // state left by the full read is what the skipping read starts from.
        for (bool skip : {false, true}) {
            std::istringstream in(bytes);
            target.read(in, skip);
            target.update(STEP);
            if (target.isInWorld()) {
                const Ogre::Vector3 position = target.getPosition();
                // The old position is checked as well, because velocity is the difference of the
                // two: one value that is not finite here would reach the position on the next
                // particle step.
                const Ogre::Vector3 previous = target.getParticle()->oldPosition();
                for (const Ogre::Vector3& v : {position, previous})
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            }
        }
    });
}

}  // namespace
