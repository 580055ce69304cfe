/*
 * Implements the copying of wall records, the random choice from a mesh set and the search for a
 * specification by key. Wall records need handwritten copying because each may own a provider
 * through a unique_ptr, which can't be copied.
 */
#include "maploader/MapTemplates.h"

#include "config/StaticObjectSpec.h"
#include "core/RandomGenerator.h"

WallConfig::WallConfig(const WallConfig& other) { copyValues(other); }

WallConfig& WallConfig::operator=(const WallConfig& other) {
    // Without this check, assigning a record to itself would free its own provider.
    if (this != &other) {
        copyValues(other);
        meshConfigProvider.reset();
    }
    return *this;
}

WallConfig::~WallConfig() = default;

// A new field of WallConfig has to be added here too: otherwise a copy gets its default and an
// assigned record keeps its old value. The specification pointer is shared, not owned.
void WallConfig::copyValues(const WallConfig& other) {
    depth = other.depth;
    height = other.height;
    sideTexture = other.sideTexture;
    sideTextureScale = other.sideTextureScale;
    sideTextureRect = other.sideTextureRect;
    sideCutoutTextureScale = other.sideCutoutTextureScale;
    sideCutoutTextureChannel = other.sideCutoutTextureChannel;
    topTexture = other.topTexture;
    topTextureScale = other.topTextureScale;
    topTextureRect = other.topTextureRect;
    color = other.color;
    separatorDepth = other.separatorDepth;
    separatorOverHeight = other.separatorOverHeight;
    separatorSideTexture = other.separatorSideTexture;
    separatorSideTextureScale = other.separatorSideTextureScale;
    separatorSideTextureRect = other.separatorSideTextureRect;
    separatorTopTexture = other.separatorTopTexture;
    separatorTopTextureScale = other.separatorTopTextureScale;
    separatorTopTextureRect = other.separatorTopTextureRect;
    separatorColor = other.separatorColor;
    penetrability = other.penetrability;
    climbable = other.climbable;
    vertexNoise = other.vertexNoise;
    seeThrough = other.seeThrough;
    climbType = other.climbType;
    staticObjectSpec = other.staticObjectSpec;
    backline = other.backline;
    walkable = other.walkable;
}

std::string MeshSetTemplate::pickRandomMesh() const {
    if (meshNames.empty())
        return std::string();
    // The unsigned cast keeps the index in range even for a negative draw. With three names, a
    // draw of 7 picks index 1.
    return meshNames[size_t(randomInt()) % meshNames.size()];
}

void findStaticObjectSpecIdByKey(const std::string& key, const std::vector<StaticObjectSpec*>& specs,
                                 int32_t& id) {
    if (key.empty())
        return;
    for (const StaticObjectSpec* spec : specs) {
        // Null entries are passed over.
        if (spec && spec->key == key) {
            id = spec->getId();
            return;
        }
    }
}
