#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

struct BuildingMaterial;
class MeshTemplate;
class StaticObject;
class TreeConfig;
class WallConfig;
class WallPieceVisual;


namespace Visual {

// What a drawing needs of one building; the collision box is the game's.
struct BuildingVisual {
    Ogre::Vector3 base;
    Ogre::Quaternion orientation;
    float width;
    int32_t widthCells;
    float depth;
    int32_t depthCells;
    // Negative: how far the socle reaches below the base on a slope.
    float foundationDepth;
    float groundHeight;
    float floorHeight;
    float floorSeparation;
    bool elevatedRoof;
    bool contouredRoof;
    float roofElevation;
    // Footprint corners with their ground heights in y.
    Ogre::Vector3 corners[4];
    const BuildingMaterial* material;
    std::string name;
    int32_t floors;
};

// Builds the visual resources of the map's objects while they are created.
// On the server it builds nothing and writes nothing into its output
// arguments.
class GeneratorInterface {
public:
    virtual ~GeneratorInterface() = default;

    // Meshes of the map's furniture and mesh objects; "group" is the
    // resource group of the mesh.
    virtual void generateMeshObject(const std::string& /*meshName*/, const std::string& /*group*/,
                                    const Ogre::Vector3&, const Ogre::Quaternion&) {}
    virtual void generateLadder(float /*height*/, const Ogre::Vector3& /*foot*/, const Ogre::Quaternion&) {}
    virtual void generateSign(const Ogre::Vector3&, const Ogre::Quaternion&, float /*width*/, float /*height*/,
                              const std::string& /*texture*/, const Ogre::Vector4& /*textureRect*/) {}
    // Standing and fallen trees.
    virtual void generateTree(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*size*/,
                              const Ogre::Vector3& /*groundNormal*/, const StaticObject*, const TreeConfig*) {}
    virtual void generatePlatform(const std::vector<Ogre::Vector3>& /*starts*/,
                                  const std::vector<Ogre::Vector3>& /*ends*/, float /*deckHeight*/,
                                  const std::string& /*topMaterial*/, const std::string& /*endMaterial*/,
                                  const std::string& /*id*/, float /*height*/, bool /*noCollisionSide1*/,
                                  bool /*noCollisionSide2*/, bool /*noCollisionStart*/, bool /*noCollisionEnd*/,
                                  const WallConfig* /*wallTemplate*/) {}
    virtual void generateWallSeparator(const Ogre::Vector3&, const Ogre::Quaternion&, float /*width*/,
                                       float /*height*/, const WallConfig&) {}
    virtual void generateWall(const Ogre::Vector3&, const Ogre::Quaternion&, float /*length*/, float /*height*/,
                              float /*depth*/, const WallConfig&) {}
    virtual void generateFence(const Ogre::Vector3&, const Ogre::Quaternion&, float /*length*/, float /*height*/,
                               const WallConfig&) {}
    virtual void generateBuilding(const BuildingVisual&) {}

    virtual void createGenericMesh(const std::string& /*meshName*/, const std::string& /*texture*/) {}
    virtual void createCombinedAtlas(const std::string& /*atlasName*/, const std::string& /*prefix*/,
                                     const std::string& /*detailTexture*/, const std::string& /*detailCutout*/,
                                     const std::string& /*atlasTexture*/) {}
    virtual void createWallTextures(const std::string& /*sideTexture*/, const std::string& /*sideCutout*/,
                                    const std::string& /*topTexture*/, std::string& /*sideName*/,
                                    std::string& /*topName*/) {}
    virtual void createNegativeDepthWallTexture(const std::string& /*sideTexture*/, bool,
                                                std::string& /*sideName*/) {}
    virtual void createSeparatorTextures(const std::string& /*sideTexture*/, const std::string& /*topTexture*/,
                                         std::string& /*sideName*/, std::string& /*topName*/) {}
    virtual std::string combineTextures(const std::string& /*texture*/, const std::string& /*cutout*/) {
        return std::string();
    }
    virtual void addSign(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*size*/,
                         const std::string& /*texture*/, const Ogre::Vector4& /*textureRect*/) {}
    virtual void addDotLine(float, float, float, const std::vector<Ogre::Vector3>&) {}
    virtual void addZebraCrossing(float, float, float, const std::vector<Ogre::Vector3>&) {}
    virtual void addBackLineObject(const StaticObject*, bool /*trenchLinePiece*/) {}
    virtual void addCord(const std::vector<Ogre::Vector3>&) {}
    virtual void addDecal(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*size*/, const Ogre::Quaternion&,
                          const std::string& /*texture*/, const std::string& /*name*/,
                          const Ogre::Vector4& /*textureRect*/) {}
    virtual void addMesh(const std::string& /*meshName*/, const Ogre::Vector3&, const Ogre::Quaternion&,
                         const std::vector<std::string>& /*parts*/, const Ogre::Vector4& /*textureRect*/) {}
    virtual void addWallPiece(const WallPieceVisual&) {}
    virtual std::vector<std::string> getMeshParts(const MeshTemplate*) { return std::vector<std::string>(); }
    // Length, height and depth of one piece of a wall line as drawn.
    virtual void wallLineMetrics(const MeshTemplate*, float& length, float& height, float& depth) {
        length = 0.0f;
        height = 0.0f;
        depth = 0.0f;
    }
};

}  // namespace Visual
