#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MeshTemplate;
class StaticObjectSpec;

// The named records a map's materials layer defines and its objects refer
// to. The loader keeps one table of each kind for one load.

// The values one key prefix ("roof_", "socle_", ...) sets.
struct TextureSet {
    std::string texture;
    Ogre::Vector4 rect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::Vector2 scale = Ogre::Vector2(1.0f, 1.0f);
    std::string cutoutTexture = "cutout.png";
    Ogre::Vector2 cutoutScale = Ogre::Vector2(1.0f, 1.0f);
    // One-hot: which channel of the cutout texture holds the shape.
    Ogre::Vector4 cutoutChannel = Ogre::Vector4(1.0f, 0.0f, 0.0f, 0.0f);
};

struct BuildingMaterial {
    std::string firstFloorTextures[4];
    std::string otherFloorTextures[4];
    std::string roofType = "auto";
    Ogre::ColourValue color = Ogre::ColourValue::White;
    Ogre::ColourValue roofColor = Ogre::ColourValue::White;
    Ogre::Vector3 roofColorVariance = Ogre::Vector3::ZERO;
    Ogre::Vector3 colorVariance = Ogre::Vector3::ZERO;
    std::string atlasName;
    std::string atlasName2;
    TextureSet roof;
    std::string roofCombinedTexture;
    Ogre::Vector4 detailRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::Vector2 detailScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector2 detailCutoutScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 detailCutoutChannel = Ogre::Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    TextureSet socle;
    std::string socleCombinedTexture;
    bool createPipe = true;
    float roofElevation = -1.0f;
};

struct TreeConfig {
    std::string meshName = "Branch";
    int32_t foliageIndex = 0;
    std::string groundDecalTemplate = "tree_ground_base1";
    Ogre::Vector3 decalExtents = Ogre::Vector3(2.5f, 2.5f, 2.5f);
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
};

class WallConfig {
public:
    // Hands the wall builder the mesh of each next piece of a wall.
    class MeshConfigProvider {
    public:
        virtual ~MeshConfigProvider() = default;
        virtual const MeshTemplate* getMeshConfig() = 0;
    };

    WallConfig() = default;
    // Copies carry every value but no provider: a provider belongs to the
    // one stored record, and assigning over a record frees its provider.
    WallConfig(const WallConfig& other);
    WallConfig& operator=(const WallConfig& other);
    ~WallConfig();

    bool hasNegativeDepth() const { return depth < 0.0f; }

    float depth = 1.0f;
    float height = 1.0f;
    std::string sideTexture = "Undefined";
    Ogre::Vector2 sideTextureScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 sideTextureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::Vector2 sideCutoutTextureScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 sideCutoutTextureChannel = Ogre::Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    std::string topTexture = "Undefined";
    Ogre::Vector2 topTextureScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 topTextureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::ColourValue color = Ogre::ColourValue::White;
    float separatorDepth = 1.0f;
    float separatorOverHeight = 0.1f;
    std::string separatorSideTexture = "Undefined";
    Ogre::Vector2 separatorSideTextureScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 separatorSideTextureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    std::string separatorTopTexture = "Undefined";
    Ogre::Vector2 separatorTopTextureScale = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector4 separatorTopTextureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::ColourValue separatorColor = Ogre::ColourValue::White;
    float penetrability = 0.0f;
    bool climbable = true;
    float vertexNoise = -1.0f;
    bool seeThrough = true;
    int32_t climbType = 0;
    StaticObjectSpec* staticObjectSpec = nullptr;
    bool backline = false;
    bool walkable = false;
    std::unique_ptr<MeshConfigProvider> meshConfigProvider;

private:
    void copyValues(const WallConfig& other);
};

class MeshTemplate {
public:
    std::string name;
    std::string meshName;
    int32_t collisionModelType = -1;
    // Negative components: not given.
    Ogre::Vector3 collisionModelSize = Ogre::Vector3(-1.0f, -1.0f, -1.0f);
    Ogre::Vector3 collisionModelOffset = Ogre::Vector3::ZERO;
    bool hasVisualHitbox = false;
    Ogre::Vector3 visualHitboxSize = Ogre::Vector3(-1.0f, -1.0f, -1.0f);
    Ogre::Vector3 visualHitboxOffset = Ogre::Vector3::ZERO;
    bool walkable = false;
    float penetrability = 0.0f;
    bool seeThrough = false;
    std::vector<std::string> textures;
    Ogre::Vector4 texture0Rect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    bool alphaBlend = false;
    std::vector<bool> alphaBlendFlags;
    bool backline = false;
    bool appearAsWall = false;
    StaticObjectSpec* staticObjectSpec = nullptr;
};

struct MeshSetTemplate {
    // One of the names, drawn from the global generator; empty for an empty
    // set.
    std::string pickRandomMesh() const;

    std::string name;
    std::vector<std::string> meshNames;
};

struct DecalTemplate {
    std::string name;
    std::vector<std::string> textures;
    Ogre::Vector4 rect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
};

struct RockConfig {
    std::string name;
    std::string rockMeshSet;
    std::string stoneMeshSet;
};

struct PostTemplate {
    std::string name;
    std::string meshTemplate;
    std::vector<Ogre::Vector3> cordOffsets;
};

// Writes the id of the first specification whose key is exactly the text;
// an empty key or no match leaves the id as it was.
void findStaticObjectSpecIdByKey(const std::string& key, const std::vector<StaticObjectSpec*>& specs,
                                 int32_t& id);
