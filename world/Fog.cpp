/*
 * Ages timed fog sources and writes the resulting fog onto the world blocks. A source takes its
 * shape over time from a stored specification, which it points to and does not copy. Each update
 * first ages the sources, then drops the expired ones, and only then lets the remaining ones
 * compete for each block, so a block never keeps fog from a source that has run out.
 */
#include "world/Fog.h"

#include "core/Log.h"
#include "world/BlockGrid.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <cmath>

FogSource::FogSource(const FogSpec* specification, const Ogre::Vector3& position)
    : specification(specification), position(position), timeLeft(specification->lifetime) {}

void FogSource::update(float dt) {
    const FogSpec& spec = *specification;
    timeLeft -= dt;
    float elapsed = spec.lifetime - timeLeft;
    // With the first specification, 1 s after the start gives f = 0.5, so radius 75 and intensity
    // 0.5. A fade-in time of 0 fails this test once time has passed, so it is not divided by.
    if (elapsed < spec.fadeInTime) {
        float f = elapsed / spec.fadeInTime;
        radius = spec.radius * f;
        intensity = spec.intensity * f;
    } else if (elapsed < spec.fullUntilTime) {
        radius = spec.radius;
        intensity = spec.intensity;
    } else {
        // Only the intensity fades; the radius keeps its last value. At 11500 s of 12000, with
        // full strength until 11000, half the intensity is left.
        intensity = spec.intensity * (1.0f - (elapsed - spec.fullUntilTime) / (spec.lifetime - spec.fullUntilTime));
    }
}

float FogSource::intensityAt(const Ogre::Vector3& point) const {
    // A source that has not grown yet covers nothing (and must not divide by 0).
    if (!(radius > 0.0f)) {
        return 0.0f;
    }
    float dx = point.x - position.x;
    float dz = point.z - position.z;
    float distance = std::sqrt(dx * dx + dz * dz);
    // With radius 150 and intensity 1, a point 75 away gets 0.5; beyond the radius the result is
    // 0, not negative.
    return intensity * std::max(0.0f, radius - distance) / radius;
}

Fog::Fog(const BlockGrid* grid) : mGrid(grid) {
    FogSpec standard;
    standard.colour = Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f);
    standard.fadeInTime = 2.0f;
    standard.fullUntilTime = 11000.0f;
    standard.lifetime = 12000.0f;
    standard.radius = 150.0f;
    standard.intensity = 1.0f;
    addSpecification(standard);
}

void Fog::addSpecification(const FogSpec& specification) {
    mSpecifications.push_back(specification);
    mSpecifications.back().id = int32_t(mSpecifications.size()) - 1;
}

const FogSpec* Fog::getSpecification(int32_t index) const {
    if (index < 0 || size_t(index) >= mSpecifications.size()) {
        return nullptr;
    }
    return &mSpecifications[size_t(index)];
}

void Fog::addSource(int32_t specificationIndex, const Ogre::Vector3& position) {
    const FogSpec* spec = getSpecification(specificationIndex);
    if (!spec) {
        log("addFogSource, spec " + std::to_string(specificationIndex) + " not found");
        return;
    }
    WorldBlock* block = mGrid->getBlockAt(position);
    if (!block) {
        return;
    }
    mSources.emplace_back(spec, block->getCenter());
}

void Fog::update(float dt) {
    for (FogSource& source : mSources) {
        source.update(dt);
    }
    mSources.erase(std::remove_if(mSources.begin(), mSources.end(),
                                  [](const FogSource& source) { return source.isExpired(); }),
                   mSources.end());
    // Without sources every block is clear: once they are, the pass over
    // them is skipped until a source comes.
    if (mSources.empty() && mBlocksClear)
        return;
    // Set before the pass: when the last source has just expired, this pass still runs once to
    // clear the blocks, and later ones are skipped.
    mBlocksClear = mSources.empty();
    for (WorldBlock* block : mGrid->getWorldBlocks()) {
        Ogre::Vector3 centre = block->getCenter();
        int32_t id = -1;
        float strength = 0.0f;
        for (const FogSource& source : mSources) {
            // A cheap square test that spares the square root for blocks out of reach; its corners
            // still get 0 from intensityAt.
            if (std::max(std::fabs(centre.x - source.position.x), std::fabs(centre.z - source.position.z)) >
                source.radius) {
                continue;
            }
            float intensity = source.intensityAt(centre);
            // Strictly greater, so the earlier source wins a tie and zero strength never sets an
            // id. A block without fog gets -1 and 0.
            if (intensity > strength) {
                strength = intensity;
                id = source.specification->getId();
            }
        }
        block->setFog(id, strength);
    }
}
