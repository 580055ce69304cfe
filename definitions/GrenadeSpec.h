#pragma once

#include "definitions/Commonness.h"
#include "definitions/ProjectileSpec.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"
#include "items/ThrowParameters.h"

#include <cstdint>
#include <string>
#include <vector>

// A projectile item: a thrown grenade or a launched projectile, the
// definition behind item key kind 1. Its item part is the base.
class GrenadeSpec : public ItemSpecification {
public:
    GrenadeSpec();
    GrenadeSpec(const GrenadeSpec&) = delete;
    GrenadeSpec& operator=(const GrenadeSpec&) = delete;

    // The position in the game's projectile list (the projectile's index).
    int32_t getIndex() const { return projectile.index; }
    float getRadius() const { return dropParameters.radius; }

    Commonness commonness;
    ItemDropParameters dropParameters;
    ThrowParameters throwParameters;
    bool can_be_disarmed = false;
    std::vector<std::string> tags;
    ProjectileSpec projectile;
    bool can_be_detected_by_driver = true;
    bool can_be_detected_by_footmen = true;

    // The values clients must share with the server, for the content hash.
    void appendContentText(std::string& listing) const;
};
