#include "definitions/WeaponSpec.h"

#include "core/RandomGenerator.h"

int32_t WeaponSpec::pickAnimation(int32_t state) const {
    auto found = stateAnimationIds.find(state);
    if (found == stateAnimationIds.end() || found->second.empty())
        return -1;
    return found->second[size_t(randomInt()) % found->second.size()];
}
