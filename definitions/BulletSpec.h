#pragma once

#include "definitions/ProjectileSpec.h"

#include <string>

// A bullet that weapons fire; no item key names it.
class BulletSpec {
public:
    BulletSpec() = default;
    BulletSpec(const BulletSpec&) = delete;
    BulletSpec& operator=(const BulletSpec&) = delete;

    int32_t getIndex() const { return projectile.index; }

    // Translated.
    std::string name;
    ProjectileSpec projectile;
};
