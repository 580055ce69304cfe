#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <deque>
#include <vector>

class BlockGrid;

// How a kind of fog grows, stays and fades, in seconds from its start.
struct FogSpec {
    int32_t getId() const { return id; }

    // -1 until the specification is added to a Fog.
    int32_t id = -1;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    float fadeInTime = 0.0f;
    float fullUntilTime = 0.0f;
    float lifetime = 0.0f;
    float radius = 0.0f;
    float intensity = 1.0f;
};

// One patch of fog, centred on a world block.
struct FogSource {
    FogSource(const FogSpec* specification, const Ogre::Vector3& position);

    void update(float dt);
    // Falls off linearly on the ground plane from the centre to the radius.
    float intensityAt(const Ogre::Vector3& point) const;
    bool isExpired() const { return timeLeft <= 0.0f; }

    const FogSpec* specification;
    Ogre::Vector3 position;
    float radius = 0.0f;
    float timeLeft;
    float intensity = 0.0f;
};

// Timed fog sources and the fog they lay on the world blocks: every update,
// each block takes the strongest source covering its centre.
class Fog {
public:
    explicit Fog(const BlockGrid* grid);
    virtual ~Fog() = default;
    Fog(const Fog&) = delete;
    Fog& operator=(const Fog&) = delete;

    // Stores a copy whose id is its index.
    void addSpecification(const FogSpec& specification);
    const FogSpec* getSpecification(int32_t index) const;
    // The source is centred on the block the position lies in; a position
    // outside the terrain adds nothing.
    void addSource(int32_t specificationIndex, const Ogre::Vector3& position);
    void update(float dt);

    const std::vector<FogSource>& getSources() const { return mSources; }

private:
    const BlockGrid* mGrid;
    // A deque keeps the sources' pointers valid as specifications are added.
    std::deque<FogSpec> mSpecifications;
    std::vector<FogSource> mSources;
    // The last update left every block without fog.
    bool mBlocksClear = false;
};
