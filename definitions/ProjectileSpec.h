#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Result;
class Trigger;

// The common part of everything that flies: how long it lives, when it
// acts, what it does and how it falls. Owns its trigger and result.
class ProjectileSpec {
public:
    ProjectileSpec();
    ~ProjectileSpec();
    ProjectileSpec(const ProjectileSpec&) = delete;
    ProjectileSpec& operator=(const ProjectileSpec&) = delete;

    int32_t index = -1;
    // Seconds.
    float time_to_live = 3.0f;
    std::unique_ptr<Trigger> trigger;
    std::unique_ptr<Result> result;
    // Stored negated: the vertical acceleration in flight.
    float pulldown_in_air = -10.0f;
};

// A bullet definition that weapons fire.
class BulletSpec {
public:
    BulletSpec() = default;
    BulletSpec(const BulletSpec&) = delete;
    BulletSpec& operator=(const BulletSpec&) = delete;

    std::string name;
    ProjectileSpec projectile;
};
