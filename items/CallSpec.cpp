#include "items/CallSpec.h"

#include "definitions/DefinitionWords.h"

#include <cmath>

namespace {

// Truncated towards zero; a target from a peer may be out of range or NaN.
int64_t wholePart(float value) {
    if (!std::isfinite(value))
        return 0;
    const double limit = 2147483647.0;
    return static_cast<int64_t>(std::fmax(-limit - 1.0, std::fmin(limit, std::trunc(double(value)))));
}

// No class word names it, yet a round of this class is a projectile round.
const int32_t UNNAMED_PROJECTILE_CLASS = 2;

}  // namespace

std::string CallSpec::formatInitiationComment(const Ogre::Vector3& target) const {
    static const std::string MARKER = "%target_position";
    if (initiationComment.empty())
        return std::string();
    const std::string position = std::to_string(wholePart(target.x)) + " " + std::to_string(wholePart(target.z));
    std::string text = initiationComment;
    for (size_t at = text.find(MARKER); at != std::string::npos; at = text.find(MARKER, at + position.size()))
        text.replace(at, MARKER.size(), position);
    return text;
}

bool CallSpec::bringsSoldiers() const {
    if (reinforcements)
        return true;
    for (const CallRound& round : rounds) {
        if (round.instanceClass == INSTANCE_SOLDIER)
            return true;
    }
    return false;
}

bool CallSpec::hasProjectileRound() const {
    for (const CallRound& round : rounds) {
        if (round.instanceClass == INSTANCE_PROJECTILE || round.instanceClass == UNNAMED_PROJECTILE_CLASS)
            return true;
    }
    return false;
}
