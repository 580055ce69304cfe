/*
 * Steps small particle systems and compares the outcome with hand-computed positions. A particle
 * stores its position and its old position, and the difference between them is its motion, so the
 * tests set a starting speed through the old position. update() integrates, applies the
 * constraints and the floor and ceiling, and can put a system to sleep; relaxConstraints() runs
 * the stick and pin rounds alone. Further tests cover copying, virtual particles and removal,
 * where pointers between sticks, pins and particles matter.
 */
#include "core/physics/ModelNames.h"
#include "core/physics/ParticleSystem.h"

#include <gtest/gtest.h>

using Ogre::Vector3;
using Verlet::Particle;
using Verlet::ParticleSystem;

namespace {

const float PARTICLE_STEP = 1.0f / 60.0f;

// The tolerance is a few units in the last place, so it shrinks with the value; an expected 0
// leaves practically no room for rounding error.
void expectSameVector(const Vector3& expected, const Vector3& actual) {
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

}  // namespace

TEST(ParticleSystem, IntegratesWithBothDampingsAndAcceleration) {
    ParticleSystem system(1, 0.5f);
    Particle* moving = system.addParticle(Vector3(1, 2, 3), 1.0f);
    moving->setOldPosition(Vector3(0, 2, 3));
    moving->setDamping(0.5f);
    moving->setAcceleration(Vector3(0, -6, 0));
    Particle* frozen = system.addParticle(Vector3(5, 5, 5), 1.0f);
    frozen->setOldPosition(Vector3(4, 5, 5));
    frozen->setActive(false);

    // Motion of 1 along x is scaled by both dampings to 0.25, and acceleration adds -6 * 0.5 * 0.5
    // = -1.5 on y, giving (1.25, 0.5, 3).
    system.update(0.5f);
    expectSameVector(Vector3(1.25f, 0.5f, 3), moving->position());
    expectSameVector(Vector3(1, 2, 3), moving->oldPosition());
    // velocity() is the motion of the last step, not a speed per second: it is not divided by the
    // 0.5 step.
    expectSameVector(Vector3(0.25f, -1.5f, 0), moving->velocity());
    expectSameVector(Vector3(5, 5, 5), frozen->position());
    // An inactive particle keeps its old position as well, so its stored motion of 1 survives
    // until it is activated.
    expectSameVector(Vector3(4, 5, 5), frozen->oldPosition());
}

TEST(ParticleSystem, StickIsRestoredInOneRoundAndAnchorsDoNotMove) {
    // a starts at the origin; the stick's rest length is 1.
    struct Case {
        const char* name;
        int32_t iterations;
        // An inverse mass of 0 marks an anchor, which leaves the whole correction to the other
        // end: b goes from 3 to 1. With equal masses an excess length of 1 is split, 0.5 for each
        // end.
        float inverseMassA;
        Vector3 b;
        float stiffness;
        Vector3 expectedA;
        Vector3 expectedB;
    };
    const Case cases[] = {
        {"stiffness 1 restores in one round", 1, 1.0f, {2, 0, 0}, 1.0f, {0.5f, 0, 0}, {1.5f, 0, 0}},
        {"an anchor does not move", 1, 0.0f, {0, 3, 0}, 1.0f, {0, 0, 0}, {0, 1, 0}},
        // Points on top of each other have no direction to be pushed apart in.
        {"points too close", 1, 1.0f, {0.00005f, 0, 0}, 1.0f, {0, 0, 0}, {0.00005f, 0, 0}},
        {"half stiffness goes half way", 1, 1.0f, {2, 0, 0}, 0.5f, {0.25f, 0, 0}, {1.75f, 0, 0}},
        {"no rounds do nothing", 0, 1.0f, {2, 0, 0}, 1.0f, {0, 0, 0}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem system(c.iterations, 1.0f);
        Particle* a = system.addParticle(Vector3::ZERO, c.inverseMassA);
        Particle* b = system.addParticle(c.b, 1.0f);
        system.addStick(a, b, 1.0f)->stiffness = c.stiffness;
        // Relaxing directly leaves out integration and the floor, so the movement seen comes from
        // the stick.
        system.relaxConstraints();
        expectSameVector(c.expectedA, a->position());
        expectSameVector(c.expectedB, b->position());
    }
}

TEST(ParticleSystem, PinPullsAThousandthOfTheDistancePerRound) {
    ParticleSystem system(3, 1.0f);
    // Pins move even a particle with inverse mass 0, which a stick would treat as an anchor.
    Particle* particle = system.addParticle(Vector3(0, 0, 0), 0.0f);
    Verlet::Pin* pin = system.addPin(particle, Vector3(10, 0, 0));
    EXPECT_FLOAT_EQ(10.0f, pin->distance);
    system.relaxConstraints();
    // A round covers a thousandth of what is left, not of the starting distance: 0.01, then
    // 0.01999, then about 0.02997. The pull therefore depends on the number of iterations.
    const float first = 0.01f;
    const float second = first + (10.0f - first) * 0.001f;
    const float third = second + (10.0f - second) * 0.001f;
    EXPECT_FLOAT_EQ(third, particle->position().x);
}

TEST(ParticleSystem, FloorLiftsWithFrictionAndCeilingHolds) {
    ParticleSystem system(1, 1.0f);
    system.setCeilingHeight(10.0f);
    Particle* falling = system.addParticle(Vector3(0, -0.05f, 0), 1.0f);
    falling->setOldPosition(Vector3(-0.1f, 0.05f, 0));
    // An inverse mass this small counts as an anchor too, so the particle stays below the floor at
    // -1.
    Particle* anchor = system.addParticle(Vector3(0, -1, 0), 0.0001f);
    // Exactly at floor height, so it isn't lifted and gets no friction: its full motion of 0.2
    // remains. The floor height of -0.1 is the default here, as the test doesn't set one.
    Particle* onFloor = system.addParticle(Vector3(0, -0.1f, 0), 1.0f);
    onFloor->setOldPosition(Vector3(-0.2f, -0.1f, 0));
    Particle* rising = system.addParticle(Vector3(0, 10.5f, 0), 1.0f);
    rising->setOldPosition(Vector3(-0.2f, 10.0f, 0));

    system.update(PARTICLE_STEP);
    // Integrated to (0.1, -0.15, 0), lifted to the floor, then 9% of the
    // step's motion taken back on every axis.
    expectSameVector(Vector3(0.1f - 0.1f * 0.09f, -0.1f + 0.05f * 0.09f, 0), falling->position());
    expectSameVector(Vector3(0, -1, 0), anchor->position());
    expectSameVector(Vector3(0.2f, -0.1f, 0), onFloor->position());
    // The ceiling cuts the height from 11 to 10 but leaves the sideways motion alone, unlike the
    // floor.
    expectSameVector(Vector3(0.2f, 10.0f, 0), rising->position());

    // A particle lifted to the floor is not held under the ceiling as well.
    ParticleSystem inverted(1, 1.0f);
    inverted.setFloorHeight(1.0f);
    inverted.setCeilingHeight(0.0f);
    Particle* low = inverted.addParticle(Vector3(0, 0.5f, 0), 1.0f);
    Particle* high = inverted.addParticle(Vector3(0, 2.0f, 0), 1.0f);
    inverted.update(PARTICLE_STEP);
    // Lifted from 0.5 to 1, the particle gives back 9% of that 0.5 and ends at 0.955; the ceiling
    // at 0 would have pulled it down. The high one is above the floor, so the ceiling applies to
    // it.
    EXPECT_FLOAT_EQ(1.0f - 0.5f * 0.09f, low->position().y);
    EXPECT_FLOAT_EQ(0.0f, high->position().y);
}

TEST(ParticleSystem, FallsAsleepAfterAStillStepAndStaysFrozenUntilWoken) {
    ParticleSystem system(1, 1.0f);
    system.setRestDetection(true);
    system.setRestThreshold(0.001f);
    Particle* particle = system.addParticle(Vector3(0, 5, 0), 1.0f);
    // Moves 0.002 in the first step, twice the rest threshold, so the system has to stay awake.
    particle->setOldPosition(Vector3(0.002f, 5, 0));

    system.update(PARTICLE_STEP);
    EXPECT_FALSE(system.isAtRest());
    // Without time passing there is no rest test.
    particle->setOldPosition(particle->position());
    system.update(0.0f);
    EXPECT_FALSE(system.isAtRest());
    system.update(PARTICLE_STEP);
    EXPECT_TRUE(system.isAtRest());

    // A new acceleration doesn't wake a sleeping system; code that changes the forces has to call
    // setAtRest(false) itself.
    system.setAcceleration(Vector3(0, -9.81f, 0));
    const Vector3 still = particle->position();
    for (int i = 0; i < 10; ++i)
        system.update(PARTICLE_STEP);
    expectSameVector(still, particle->position());

    system.setAtRest(false);
    system.update(PARTICLE_STEP);
    // The first step falls 9.81 / 3600, about 0.0027, which is above the threshold, so the system
    // doesn't fall asleep again at once.
    EXPECT_LT(particle->position().y, still.y);
    EXPECT_FALSE(system.isAtRest());

    ParticleSystem empty(1, 1.0f);
    empty.setRestDetection(true);
    empty.update(PARTICLE_STEP);
    // With no particle moving, an empty system counts as still after one timed step.
    EXPECT_TRUE(empty.isAtRest());
}

TEST(ParticleSystem, CopyResetsStiffnessAndDampingAndLeavesPinsAndVirtualParticles) {
    ParticleSystem source(3, 0.997f);
    source.setRestDetection(true);
    source.setRestThreshold(0.0005f);
    source.setFloorHeight(-2.0f);
    source.setCeilingHeight(50.0f);
    source.setAtRest(true);
    Particle* a = source.addParticle(Vector3(0, 0, 0), 1.0f);
    Particle* b = source.addParticle(Vector3(0, 2, 0), 0.5f);
    Particle* c = source.addParticle(Vector3(1, 2, 0), 0.0f);
    b->setOldPosition(Vector3(0, 1, 0));
    b->setAcceleration(Vector3(0, -1, 0));
    c->setActive(false);
    c->setMovable(false);
    source.setParticleDamping(0.9f);
    source.addStickWithStiffness(c, a, 0.5f);
    // The rest length of 4 differs from the real distance of 1, so a copy that measured the
    // distance again would be caught.
    source.addStick(b, c, 4.0f);
    source.addPin(a, Vector3(1, 1, 1));
    source.addVirtualParticle({a, b});

    ParticleSystem copy(1, 1.0f);
    // This particle has to be gone after the copy: copying replaces the contents and doesn't add
    // to them.
    copy.addParticle(Vector3(9, 9, 9), 1.0f);
    copy.copyFrom(source);

    ASSERT_EQ(3, copy.particleCount());
    for (int i = 0; i < 3; ++i) {
        const Particle& original = *source.particles()[i];
        const Particle& copied = *copy.particles()[i];
        EXPECT_NE(&original, &copied);
        expectSameVector(original.position(), copied.position());
        expectSameVector(original.oldPosition(), copied.oldPosition());
        expectSameVector(original.acceleration(), copied.acceleration());
        EXPECT_EQ(original.inverseMass(), copied.inverseMass());
        EXPECT_EQ(original.isActive(), copied.isActive());
        EXPECT_EQ(original.isMovable(), copied.isMovable());
        // The source's particle damping of 0.9 is not carried over, and neither is the stick
        // stiffness of 0.5 below. Code that needs them has to set them on the copy.
        EXPECT_EQ(1.0f, copied.damping());
    }
    ASSERT_EQ(2u, copy.sticks().size());
    // Stick ends must be translated to the copy's own particles by index. Pointers taken over from
    // the source would dangle once the source is gone.
    EXPECT_EQ(copy.particles()[2].get(), copy.sticks()[0]->a);
    EXPECT_EQ(copy.particles()[0].get(), copy.sticks()[0]->b);
    EXPECT_FLOAT_EQ(source.sticks()[0]->restLength, copy.sticks()[0]->restLength);
    EXPECT_EQ(1.0f, copy.sticks()[0]->stiffness);
    EXPECT_EQ(4.0f, copy.sticks()[1]->restLength);
    EXPECT_TRUE(copy.pins().empty());
    EXPECT_TRUE(copy.virtualParticles().empty());
    EXPECT_EQ(3, copy.iterations());
    EXPECT_EQ(0.997f, copy.damping());
    EXPECT_TRUE(copy.isAtRest());
    EXPECT_TRUE(copy.restDetection());
    EXPECT_EQ(0.0005f, copy.restThreshold());
    EXPECT_EQ(-2.0f, copy.floorHeight());
    EXPECT_EQ(50.0f, copy.ceilingHeight());
}

TEST(ParticleSystem, CopyFromItselfKeepsWhatItHolds) {
    ParticleSystem system(2, 0.9f);
    Particle* a = system.addParticle(Vector3(0, 0, 0), 1.0f);
    Particle* b = system.addParticle(Vector3(0, 1, 0), 1.0f);
    system.addStickAtCurrentLength(a, b);
    // Copying starts by dropping the target's contents, so a self-copy has to leave before that
    // step; pointers such as a stay valid.
    system.copyFrom(system);
    ASSERT_EQ(2, system.particleCount());
    EXPECT_EQ(1u, system.sticks().size());
    EXPECT_EQ(a, system.particles()[0].get());
}

TEST(ParticleSystem, VirtualParticleAveragesAndSharesPushesAmongMovableMembers) {
    ParticleSystem system(1, 1.0f);
    Particle* movable = system.addParticle(Vector3(0, 0, 0), 1.0f);
    Particle* fixed = system.addParticle(Vector3(2, 0, 0), 1.0f);
    fixed->setOldPosition(Vector3(2, -1, 0));
    fixed->setMovable(false);
    Verlet::VirtualParticle* both = system.addVirtualParticle({movable, fixed});
    expectSameVector(Vector3(1, 0, 0), both->position());
    // The members' motions are 0 and 1 along y, so the average is 0.5. A member that can't move
    // still counts in both averages.
    expectSameVector(Vector3(0, 0.5f, 0), both->velocity());

    both->displace(Vector3(0, 4, 0));
    // The push of 4 is divided by the number of members, two, and not by the movable ones. The
    // fixed member's share is lost.
    expectSameVector(Vector3(0, 2, 0), movable->position());
    expectSameVector(Vector3(2, 0, 0), fixed->position());
}

TEST(ParticleSystem, ClearAndRemoveDeleteWhatTheyHold) {
    ParticleSystem system(1, 1.0f);
    Particle* a = system.addParticle(Vector3(0, 0, 0), 1.0f);
    Particle* b = system.addParticle(Vector3(1, 0, 0), 1.0f);
    Verlet::Stick* stick = system.addStickAtCurrentLength(a, b);
    EXPECT_FLOAT_EQ(1.0f, stick->restLength);
    EXPECT_EQ(1, system.indexOfParticle(b));
    // The stick goes before its particle because it points to it.
    system.removeStick(stick);
    system.removeParticle(a);
    EXPECT_TRUE(system.sticks().empty());
    // Removal closes the gap and b drops from 1 to 0, so an index stored earlier no longer fits.
    EXPECT_EQ(0, system.indexOfParticle(b));
    EXPECT_EQ(-1, system.indexOfParticle(a));

    system.addPin(b, Vector3(0, 1, 0));
    // The pin and the virtual particle both refer to b, so clear() has to drop them along with the
    // particles.
    system.addVirtualParticle({b});
    system.clear();
    EXPECT_EQ(0, system.particleCount());
    EXPECT_TRUE(system.pins().empty());
    EXPECT_TRUE(system.virtualParticles().empty());
    // Stepping after a clear must not touch the deleted particle.
    system.update(PARTICLE_STEP);
}

TEST(ParticleSystem, ModelPieceNames) {
    EXPECT_EQ("soldierSubManualObject12", subManualObjectName("soldier", 12));
    // The mesh name is the object name with a suffix, so a change to one has to be carried into
    // the other.
    EXPECT_EQ("soldierSubManualObject12Mesh", subMeshName("soldier", 12));
    EXPECT_EQ("bodySubManualObject0Mesh", subMeshName("body", 0));
}
