/*
 * Checks when a bullet acts, where it ends up and what its stream form holds. BulletField sets up
 * a game with a particle system and one shared spec, whose result notes each impact in a list
 * instead of carrying it out. A test fires a bullet with a chosen trigger, calls update or one of
 * the hit methods, and then looks at the position, the finished state and the list. FixedTrigger
 * makes the answer to an impact a plain yes or no, so the movement can be checked apart from any
 * real trigger's rules.
 */
#include "soldiers/Bullet.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/BulletSpec.h"
#include "definitions/Trigger.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/RecordingResult.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/TempFolder.h"
#include "world/World.h"

#include <OgreImage.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

using TestSupport::RecordingResult;
using TestSupport::SoldierKit;

namespace {

// Answers every impact question with its own setting.
class FixedTrigger : public Trigger {
public:
    explicit FixedTrigger(bool accepts) : answer(accepts) {}
    bool acceptsStaticObject(const StaticObject*) const override { return answer; }
    bool acceptsTerrain(const Ogre::Vector3&) const override { return answer; }
    bool acceptsCharacter(const Character*, int32_t) const override { return answer; }
    bool acceptsVehicle(const Vehicle*, int32_t) const override { return answer; }
    bool hasCharacterCollider(const Character*) const override { return answer; }
    bool hasVehicleCollider(const Vehicle*) const override { return answer; }

private:
    bool answer;
};

struct BulletField {
    BulletField() {
        // The game must know the particle system before a bullet is fired, because bullets are
        // attached to the game and carry a particle.
        GameTestAccess::itemParticles(kit.game) = &particles;
        spec.projectile.result.reset(new RecordingResult(applied));
    }
    ~BulletField() {
        // The bullets go first, while the game still points at the particle system. The pointer is
        // then cleared because particles is destroyed before kit, and the game must not keep the
        // address of a dead object.
        bullets.clear();
        GameTestAccess::itemParticles(kit.game) = nullptr;
    }

    // Takes ownership of the trigger, which may be null. The spec is shared, so each call also
    // replaces and deletes the trigger of the bullets fired before.
    Bullet* fire(Trigger* trigger, float timeToLive = 1.0f) {
        spec.projectile.trigger.reset(trigger);
        spec.projectile.time_to_live = timeToLive;
        bullets.emplace_back(new Bullet());
        Bullet* bullet = bullets.back().get();
        bullet->attach(&kit.game);
        bullet->setSpec(&spec);
        // Setting the position and then displacing it gives the bullet a past and a present place,
        // z 100 and z 102, and so a flight direction of +Z that the tests count on.
        bullet->setPosition(Ogre::Vector3(100, 10, 100));
        bullet->displace(Ogre::Vector3(0, 0, 2));
        return bullet;
    }

    SoldierKit kit;
    Verlet::ParticleSystem particles{1, 1.0f};
    BulletSpec spec;
    std::vector<ResultContext> applied;
    // Owns the bullets through pointers, so the address returned by fire stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<Bullet>> bullets;
};

TEST(Bullet, TimeTriggerActsOnceInTheStepItsTimeRunsOut) {
    BulletField field;
    // Steps of 1/60 s take 0.04 down to about 0.023, then 0.007, then below zero, so the third
    // step is the first in which the time has run out.
    Bullet* bullet = field.fire(new TimeTrigger(), 0.04f);
    for (int step = 1; step <= 3; ++step) {
        bullet->update(1.0f / 60.0f);
        EXPECT_EQ(field.applied.size(), step == 3 ? 1u : 0u) << step;
        EXPECT_EQ(bullet->isFinished(), step == 3) << step;
    }
    ASSERT_EQ(field.applied.size(), 1u);
    EXPECT_EQ(field.applied[0].normal, Ogre::Vector3::UNIT_Y);
    // With no surface involved the normal is straight up, and the direction comes from the
    // displacement given in fire.
    EXPECT_EQ(field.applied[0].direction, Ogre::Vector3::UNIT_Z);

    Bullet* exact = field.fire(nullptr, 0.5f);
    // The same 0.5 is subtracted, so the remaining time is exactly 0. That is not yet the end: the
    // bullet finishes once the time drops below zero.
    exact->update(0.5f);
    EXPECT_EQ(exact->getTimeToLive(), 0.0f);
    EXPECT_FALSE(exact->isFinished());
    exact->update(0.001f);
    EXPECT_TRUE(exact->isFinished());
}

TEST(Bullet, ImpactsAskTheTriggerAndMoveTheParticle) {
    struct Case {
        const char* what;
        bool accepts;
        bool staticObject;
        Ogre::Vector3 particleAfter;
    };
    // Halfway between the previous place and the present one at z 102, so a particle that was
    // moved can be told from one left flying on.
    const Ogre::Vector3 hit(100, 10, 101);
    const Ogre::Vector3 flying(100, 10, 102);
    // Three of the four cases put the particle at the hit point, even when the trigger refuses. An
    // accepted static object hit is the exception and leaves it where it was.
    const Case cases[] = {
        {"rejected character hit", false, false, hit},
        {"accepted character hit", true, false, hit},
        {"rejected static object hit", false, true, hit},
        {"accepted static object hit", true, true, flying},
    };
    for (const Case& c : cases) {
        BulletField field;
        Bullet* bullet = field.fire(new FixedTrigger(c.accepts));
        if (c.staticObject)
            bullet->onStaticObjectHit(nullptr, hit, Ogre::Vector3::UNIT_Z, true);
        else
            bullet->onCharacterHit(nullptr, hit, Ogre::Vector3::UNIT_Z, 2);
        EXPECT_EQ(bullet->getPosition(), c.particleAfter) << c.what;
        EXPECT_EQ(bullet->isFinished(), c.accepts) << c.what;
        // Must hold before the first entry is read; a refused impact leaves the list empty.
        ASSERT_EQ(field.applied.size(), c.accepts ? 1u : 0u) << c.what;
        if (c.accepts) {
            // The normal handed to the result faces back along the direction of flight.
            EXPECT_EQ(field.applied[0].normal, -Ogre::Vector3::UNIT_Z) << c.what;
        }
    }

    BulletField field;
    Bullet* untested = field.fire(new FixedTrigger(true));
    // With the last argument false the hit has no effect, although this trigger would accept it:
    // the bullet neither moves nor finishes.
    untested->onStaticObjectHit(nullptr, hit, Ogre::Vector3::UNIT_Z, false);
    EXPECT_EQ(untested->getPosition(), flying);
    EXPECT_FALSE(untested->isFinished());
}

// Flat terrain 2 units high over a world 100 units wide.
void raiseTerrain(World& world) {
    TestSupport::TempFolder folder;
    // The config is read before the grids are built, and the normals come after the heights they
    // depend on.
    folder.write("terrain.cfg", "PageSize=3\nPageWorldX=100\nMaxHeight=10\n");
    world.readTerrainConfig(folder.file("terrain.cfg"));
    // Nine one-byte pixels for a 3 by 3 image. Each is 51 of 255, a fifth of the MaxHeight of 10,
    // which gives the height of 2.
    std::vector<uint8_t> pixels(9, 51);
    Ogre::Image heights;
    heights.loadDynamicImage(pixels.data(), 3, 3, Ogre::PF_L8);
    world.buildHeightGrid(heights);
    world.buildNormalGrid();
}

TEST(Bullet, TerrainHitLandsOnTheGround) {
    // The hit is reported 0.3 above the ground. If accepted, the bullet and the impact are set
    // down at y 2; if refused, the bullet stays at the reported point.
    const Ogre::Vector3 above(50, 2.3f, 50);
    for (bool accepts : {true, false}) {
        BulletField field;
        raiseTerrain(*field.kit.game.getBlockGrid().getWorld());
        Bullet* bullet = field.fire(new FixedTrigger(accepts));
        bullet->onTerrainHit(above, Ogre::Vector3::NEGATIVE_UNIT_Y);
        const Ogre::Vector3 landed(50, 2, 50);
        // A small tolerance is allowed because the ground height is calculated from scaled pixel
        // values.
        EXPECT_TRUE(bullet->getPosition().positionEquals(accepts ? landed : above, 1e-5f)) << accepts;
        if (accepts) {
            ASSERT_EQ(field.applied.size(), 1u);
            EXPECT_TRUE(field.applied[0].position.positionEquals(landed, 1e-5f));
            EXPECT_EQ(field.applied[0].direction, Ogre::Vector3::NEGATIVE_UNIT_Y);
        }
    }
}

TEST(Bullet, WaterDampsTheFlight) {
    BulletField field;
    Bullet* bullet = field.fire(nullptr);
    EXPECT_EQ(bullet->getParticle()->damping(), 1.0f);
    // Goes below y 0 and then back above it, with an update after each move before the state is
    // checked. The damping must return to 1, or the bullet would stay slowed after leaving the
    // water.
    bullet->setPosition(Ogre::Vector3(100, -1, 100));
    bullet->update(1.0f / 60.0f);
    EXPECT_TRUE(bullet->isInWater());
    EXPECT_FLOAT_EQ(bullet->getParticle()->damping(), 0.85f);
    EXPECT_EQ(bullet->getParticle()->acceleration(), Ogre::Vector3(0, -10, 0));
    bullet->setPosition(Ogre::Vector3(100, 5, 100));
    bullet->update(1.0f / 60.0f);
    EXPECT_FALSE(bullet->isInWater());
    EXPECT_EQ(bullet->getParticle()->damping(), 1.0f);
}

TEST(Bullet, StreamFormCarriesTheOwner) {
    BulletField field;
    Bullet* ownerless = field.fire(nullptr, 0.75f);
    std::ostringstream out;
    ownerless->write(out);
    ASSERT_EQ(out.str().size(), 33u);
    // The owner takes the last four bytes, from offset 29 on; with no owner they are all 0xFF,
    // which is -1 as an int32.
    EXPECT_EQ(out.str().substr(29), std::string(4, '\xFF'));

    Person* shooter = field.kit.makePerson();
    Bullet* copy = field.fire(nullptr);
    // The copy gets an owner first, so the null found after reading proves that the stored -1
    // clears it. Likewise its time to live starts at 1, so 0.75 can only come from the stream.
    copy->setOwner(shooter);
    std::istringstream in(out.str());
    copy->read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(copy->getOwner(), nullptr);
    EXPECT_EQ(copy->getPosition(), Ogre::Vector3(100, 10, 102));
    EXPECT_EQ(copy->getPreviousPosition(), Ogre::Vector3(100, 10, 100));
    EXPECT_EQ(copy->getTimeToLive(), 0.75f);

    ownerless->setOwner(shooter);
    std::ostringstream owned;
    ownerless->write(owned);
    std::istringstream ownedIn(owned.str());
    // Only a reference to the owner travels: reading it in the same game must lead back to the
    // very same person.
    copy->read(ownedIn);
    EXPECT_EQ(copy->getOwner(), shooter);

    // A record cut short changes nothing.
    std::istringstream cut(out.str().substr(0, 20));
    copy->read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(copy->getOwner(), shooter);
}

}  // namespace
