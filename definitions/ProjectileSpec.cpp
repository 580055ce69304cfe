/*
 * Holds the parts of a projectile that need its result and trigger types, and the fading of its
 * kill probability.
 */
#include "definitions/ProjectileSpec.h"

#include "definitions/Result.h"
#include "definitions/Trigger.h"

ProjectileSpec::ProjectileSpec() = default;

// Defined here because unique_ptr needs Trigger and Result complete to delete them, and the header
// just declares them.
ProjectileSpec::~ProjectileSpec() = default;

void ProjectileSpec::setTrigger(Trigger* newTrigger) {
    trigger.reset(newTrigger);
}

void ProjectileSpec::setResult(Result* newResult) {
    result.reset(newResult);
}

float ProjectileSpec::killProbabilityAt(float t) const {
    // Converts flight times to remaining life. With the defaults lo is 2.25 and hi is 2.65, so t =
    // 2.45 gives half of 0.5, that is 0.25.
    const float lo = time_to_live - kill_decay_end_time;
    if (lo > t)
        return 0.0f;
    const float hi = time_to_live - kill_decay_start_time;
    if (t < hi) {
        // Reached only with lo <= t < hi, so the span is positive.
        const float q = (t - lo) / (hi - lo);
        return kill_probability * q;
    }
    return kill_probability;
}
