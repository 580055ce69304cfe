/*
 * Answers questions about one weapon definition: which animation to play, which tags it has, which
 * projectile it fires, and what text stands for it in the content hash. The stance lookup falls
 * back on the plain state lookup, and both draw at random through one helper. The queries change
 * nothing in the definition.
 */
#include "definitions/WeaponSpec.h"

#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"

#include <algorithm>

namespace {

// The list must not be empty, since its size is the divisor. The unsigned conversion keeps the
// index in range even for a negative draw; with three ids a draw of 7 gives index 1.
int32_t pickFrom(const std::vector<int32_t>& ids) {
    return ids[size_t(randomInt()) % ids.size()];
}

}  // namespace

WeaponSpec::WeaponSpec() { key.clear(); }

int32_t WeaponSpec::pickAnimation(int32_t state) const {
    auto found = stateAnimationIds.find(state);
    if (found == stateAnimationIds.end() || found->second.empty())
        return -1;
    return pickFrom(found->second);
}

int32_t WeaponSpec::pickStanceAnimation(int32_t state, int32_t stance) const {
    auto byStance = stanceAnimationIds.find(stance);
    if (byStance != stanceAnimationIds.end()) {
        auto found = byStance->second.find(state);
        if (found != byStance->second.end() && !found->second.empty()) {
            // A stance's list may hold -1; drawing it falls through to the state's own animations.
            const int32_t id = pickFrom(found->second);
            if (id != -1)
                return id;
        }
    }
    return pickAnimation(state);
}

bool WeaponSpec::hasAnimation(int32_t state, int32_t id) const {
    auto found = stateAnimationIds.find(state);
    return found != stateAnimationIds.end() &&
           std::find(found->second.begin(), found->second.end(), id) != found->second.end();
}

bool WeaponSpec::hasAnimation(int32_t state) const {
    // Draws an id just to test for one, so a bound state uses up a random number here.
    return pickAnimation(state) != -1 || stateAnimationKeys.count(state) != 0;
}

bool WeaponSpec::containsTagId(int32_t tagId) const {
    return std::find(tagIds.begin(), tagIds.end(), tagId) != tagIds.end();
}

bool WeaponSpec::hasBlastResult() const {
    const ProjectileSpec* projectile = getProjectileSpec();
    return projectile && projectile->resultMode == ProjectileSpec::RESULT_BLAST;
}

ProjectileSpec* WeaponSpec::getProjectileSpec() const {
    if (bullet)
        return &bullet->projectile;
    if (grenade)
        return &grenade->projectile;
    return nullptr;
}

// The order of the values is part of the text: moving, adding or dropping one changes the hash, so
// client and server need the same sequence.
void WeaponSpec::appendContentText(std::string& listing) const {
    appendListingNumber(listing, sight_height_offset);
    appendListingNumber(listing, sight_range_modifier);
    appendListingFlag(listing, can_shoot_standing);
    appendListingFlag(listing, can_shoot_crouching);
    appendListingNumber(listing, getEncumbrance());
    appendListingNumber(listing, modifiers.speed.getValue());
    appendListingNumber(listing, modifiers.backpack_weight_capacity.getValue());
}
