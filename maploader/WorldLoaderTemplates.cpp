/*
 * Keeps the loader's named template tables: one map for each kind of record, filled by the
 * register methods and read by the find methods. The kinds share two helpers, registerRecord to
 * store and findTemplate to look up, so they differ only in their table and in the word the
 * warning uses. The built-in rocks and stones are entered through the same register methods as
 * other templates, so a later registration under one of their names replaces them. The built-in
 * sets and the rock configuration refer to their parts by name, not by pointer.
 */
#include "maploader/WorldLoader.h"

#include "core/Log.h"
#include "definitions/ContentTables.h"

namespace {

struct BuiltInRock {
    const char* mesh;
    Ogre::Vector3 size;
};

// A row's position becomes the number in its template's name, so inserting or moving a row renames
// the templates after it: the first row is rock1_0, the last rock1_11.
const BuiltInRock BUILT_IN_ROCKS[] = {
    {"rock_b1.mesh", Ogre::Vector3(4.0f, 1.6f, 5.0f)},   {"rock_b2.mesh", Ogre::Vector3(3.2f, 1.8f, 3.8f)},
    {"rock_b3.mesh", Ogre::Vector3(3.4f, 1.8f, 3.3f)},   {"rock_b4.mesh", Ogre::Vector3(2.3f, 1.5f, 2.4f)},
    {"rock_m1.mesh", Ogre::Vector3(2.5f, 1.1f, 3.6f)},   {"rock_m2.mesh", Ogre::Vector3(2.5f, 1.0f, 2.8f)},
    {"rock_m3.mesh", Ogre::Vector3(2.5f, 1.3f, 2.5f)},   {"rock_m4.mesh", Ogre::Vector3(1.6f, 1.15f, 2.1f)},
    {"rock_s1.mesh", Ogre::Vector3(1.5f, 0.8f, 2.7f)},   {"rock_s2.mesh", Ogre::Vector3(1.8f, 0.9f, 1.9f)},
    {"rock_s3.mesh", Ogre::Vector3(1.8f, 0.95f, 1.7f)},  {"rock_s4.mesh", Ogre::Vector3(1.0f, 0.9f, 1.7f)},
};
const int32_t BUILT_IN_STONE_COUNT = 5;

}  // namespace

void WorldLoader::registerBuiltInTemplates() {
    // One record serves all the rocks: texture, rectangle and object spec are set once, and each
    // pass of the loop overwrites only the name, the mesh and the collision fields.
    MeshTemplate rock;
    rock.textures.push_back(ATLAS_TEXTURE);
    rock.texture0Rect = Ogre::Vector4(0.0f, 0.03125f, 0.125f, 0.125f);
    // The content tables are null until the loader is attached, so this cannot run from the
    // constructor.
    rock.staticObjectSpec = mContent->getDefaultStaticObjectSpec();

    MeshSetTemplate rockSet;
    rockSet.name = "_rockSet";
    int32_t index = 0;
    for (const BuiltInRock& builtIn : BUILT_IN_ROCKS) {
        rock.name = "rock1_" + std::to_string(index++);
        rock.meshName = builtIn.mesh;
        rock.collisionModelType = 1;
        rock.collisionModelSize = builtIn.size;
        registerMeshTemplate(rock.name, rock);
        rockSet.meshNames.push_back(rock.name);
    }
    registerMeshSetTemplate(rockSet.name, rockSet);

    MeshSetTemplate stoneSet;
    stoneSet.name = "_stoneSet";
    for (int32_t i = 0; i < BUILT_IN_STONE_COUNT; ++i) {
        // Copies the last rock to inherit its texture, rectangle and spec; both collision fields
        // are then overwritten, so nothing of that rock's box remains.
        MeshTemplate stone = rock;
        stone.name = "stone1_" + std::to_string(i);
        // Template names count from zero but mesh files from one: stone1_0 uses stone_1.mesh and
        // stone1_4 uses stone_5.mesh.
        stone.meshName = "stone_" + std::to_string(i + 1) + ".mesh";
        stone.collisionModelType = -1;
        stone.collisionModelSize = Ogre::Vector3(-1.0f, -1.0f, -1.0f);
        registerMeshTemplate(stone.name, stone);
        stoneSet.meshNames.push_back(stone.name);
    }
    registerMeshSetTemplate(stoneSet.name, stoneSet);

    RockConfig rockConfig;
    rockConfig.name = "rock1";
    rockConfig.rockMeshSet = rockSet.name;
    rockConfig.stoneMeshSet = stoneSet.name;
    registerRockConfig(rockConfig.name, rockConfig);
}

namespace {

// Replaces every value of the entry of that name, creating it when needed;
// the entry itself stays where it is, so earlier lookups see the new values.
template <typename Record>
void registerRecord(std::map<std::string, Record>& table, const std::string& name, const Record& record) {
    table[name] = record;
}

}  // namespace

// Looks up with find, not the index operator, so a miss leaves no empty entry behind for later
// lookups to hit. The pointer leads into the map itself, and std::map keeps entries in place while
// others are added; a change made through it is seen by every later user of that template.
template <typename Record>
Record* WorldLoader::findTemplate(std::map<std::string, Record>& table, const std::string& name, const char* kind) {
    if (name.empty())
        return nullptr;
    auto found = table.find(name);
    if (found != table.end())
        return &found->second;
    log(std::string("WARNING, ") + kind + " template not found, template=" + name);
    return nullptr;
}

void WorldLoader::registerMeshTemplate(const std::string& name, const MeshTemplate& record) {
    registerRecord(mMeshTemplates, name, record);
}
void WorldLoader::registerDecalTemplate(const std::string& name, const DecalTemplate& record) {
    registerRecord(mDecalTemplates, name, record);
}
void WorldLoader::registerTreeConfig(const std::string& name, const TreeConfig& record) {
    registerRecord(mTreeConfigs, name, record);
}
void WorldLoader::registerMeshSetTemplate(const std::string& name, const MeshSetTemplate& record) {
    registerRecord(mMeshSetTemplates, name, record);
}
void WorldLoader::registerRockConfig(const std::string& name, const RockConfig& record) {
    registerRecord(mRockConfigs, name, record);
}
void WorldLoader::registerPostTemplate(const std::string& name, const PostTemplate& record) {
    registerRecord(mPostTemplates, name, record);
}
void WorldLoader::registerWallTemplate(const std::string& name, const WallConfig& record) {
    registerRecord(mWallTemplates, name, record);
}

WallConfig* WorldLoader::findWallTemplate(const std::string& name) { return findTemplate(mWallTemplates, name, "wall"); }
MeshTemplate* WorldLoader::findMeshTemplate(const std::string& name) {
    return findTemplate(mMeshTemplates, name, "mesh");
}
DecalTemplate* WorldLoader::findDecalTemplate(const std::string& name) {
    return findTemplate(mDecalTemplates, name, "decal");
}
RockConfig* WorldLoader::findRockConfig(const std::string& name) { return findTemplate(mRockConfigs, name, "rock"); }
TreeConfig* WorldLoader::findTreeConfig(const std::string& name) { return findTemplate(mTreeConfigs, name, "tree"); }
MeshSetTemplate* WorldLoader::findMeshSetTemplate(const std::string& name) {
    return findTemplate(mMeshSetTemplates, name, "mesh set");
}
PostTemplate* WorldLoader::findPostTemplate(const std::string& name) {
    return findTemplate(mPostTemplates, name, "post");
}
