#include "definitions/WeaponSpec.h"

#include "core/RandomGenerator.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t pickFrom(const std::vector<int32_t>& ids) {
    if (ids.empty())
        return -1;
    return ids[size_t(std::abs(randomInt() % int32_t(ids.size())))];
}

}  // namespace

int32_t WeaponSpec::pickAnimation(int32_t stateKey) const {
    auto found = animations.find(stateKey);
    return found == animations.end() ? -1 : pickFrom(found->second);
}

int32_t WeaponSpec::pickStanceAnimation(int32_t stateKey, int32_t stance) const {
    auto byStance = stanceAnimations.find(stance);
    if (byStance != stanceAnimations.end()) {
        auto found = byStance->second.find(stateKey);
        if (found != byStance->second.end()) {
            const int32_t id = pickFrom(found->second);
            if (id != -1)
                return id;
        }
    }
    return pickAnimation(stateKey);
}

bool WeaponSpec::hasAnimation(int32_t stateKey, int32_t animationId) const {
    auto found = animations.find(stateKey);
    return found != animations.end() &&
           std::find(found->second.begin(), found->second.end(), animationId) != found->second.end();
}

bool WeaponSpec::containsTagId(int32_t tagId) const {
    return std::find(tagIds.begin(), tagIds.end(), tagId) != tagIds.end();
}
