/*
 * Checks the projectile record on its own, without XML or a game: the kill probability over the
 * flight, the defaults of new records, and the ownership of result and trigger. The expected
 * numbers here are also the defaults other tests start from.
 */
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/Result.h"
#include "definitions/Trigger.h"

#include <gtest/gtest.h>

// The argument is the time left, not the time flown. With 2.45 left, 0.55 s have passed, halfway
// from 0.35 to 0.75, so 0.5 halves to 0.25. Values outside the flight are clamped: -1 gives 0 and
// 10 the full 0.5.
TEST(ProjectileSpecTest, KillProbabilityRampsDownOverFlight) {
    const ProjectileSpec spec;
    struct Case {
        float t;
        float expected;
    };
    // Time to live 3.0, decay from 0.35 s to 0.75 s of flight, probability 0.5.
    const Case cases[] = {{3.0f, 0.5f}, {2.65f, 0.5f}, {2.45f, 0.25f}, {2.25f, 0.0f},
                          {2.0f, 0.0f}, {-1.0f, 0.0f}, {10.0f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(spec.killProbabilityAt(c.t), c.expected, 1e-5f) << c.t;
}

// With the end before the start there is no ramp: the full value holds up to 0.35 s of flight and
// drops to 0 after it. Equal times must not divide by their zero difference.
TEST(ProjectileSpecTest, ReversedDecayIsAStep) {
    ProjectileSpec spec;
    spec.kill_decay_start_time = 0.75f;
    spec.kill_decay_end_time = 0.35f;
    EXPECT_EQ(spec.killProbabilityAt(2.6f), 0.0f);
    EXPECT_EQ(spec.killProbabilityAt(2.65f), 0.5f);
    spec.kill_decay_start_time = spec.kill_decay_end_time;
    EXPECT_EQ(spec.killProbabilityAt(2.65f), 0.5f);
}

TEST(ProjectileSpecTest, RecordsStartFromTheirDefaults) {
    const GrenadeSpec grenade;
    EXPECT_FLOAT_EQ(grenade.getRadius(), 0.15f);
    EXPECT_FLOAT_EQ(grenade.dropParameters.visible_height, 0.2f);
    EXPECT_FALSE(grenade.dropParameters.groundAlign);
    EXPECT_EQ(grenade.slot, 1);
    EXPECT_EQ(grenade.getIndex(), -1);
    EXPECT_EQ(grenade.projectile.triggerKind, ProjectileSpec::TRIGGER_TIME);
    EXPECT_EQ(grenade.projectile.getTrigger(), nullptr);
    EXPECT_FLOAT_EQ(grenade.projectile.pulldown_in_air, -10.0f);

    const BulletSpec bullet;
    EXPECT_TRUE(bullet.name.empty());
    EXPECT_EQ(bullet.getIndex(), -1);
}

namespace {

struct AliveCountedResult : Result {
    explicit AliveCountedResult(int& alive) : mAlive(alive) { ++mAlive; }
    ~AliveCountedResult() override { --mAlive; }
    int& mAlive;
};

}  // namespace

TEST(ProjectileSpecTest, OwnsItsResultAndTrigger) {
    int alive = 0;
    {
        ProjectileSpec spec;
        spec.setResult(new AliveCountedResult(alive));
        // Replacing a result deletes the earlier one, hence one alive, not two.
        spec.setResult(new AliveCountedResult(alive));
        EXPECT_EQ(alive, 1);
        spec.setTrigger(new TimeTrigger());
        EXPECT_NE(spec.getTrigger(), nullptr);
    }
    EXPECT_EQ(alive, 0);
}
