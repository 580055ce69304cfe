#pragma once

#include "maploader/WorldLoader.h"

#include <OgreVector.h>

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// Draws each piece of a wall from a mesh set of the loader. The set is the
// stored entry, so a later definition of it changes what is drawn.
class WorldLoader::MeshConfigProvider : public WallConfig::MeshConfigProvider {
public:
    MeshConfigProvider(WorldLoader& loader, const MeshSetTemplate& meshSet) : mLoader(loader), mMeshSet(meshSet) {}
    // Null for an empty set (silently) or a drawn name without template.
    const MeshTemplate* getMeshConfig() override;

private:
    WorldLoader& mLoader;
    const MeshSetTemplate& mMeshSet;
};

// "name = column,row column,row; ..." into atlas offsets per group. A cell
// without exactly two indices stops the program.
void readTextureGroups(const TiXmlElement* rect, std::map<std::string, std::vector<Ogre::Vector2>>& groups);
// "name=a;sequence=x,y;sequence=z;name=b;..." into name sequences per style.
void readBuildingStyle(const TiXmlElement* rect, std::map<std::string, std::vector<std::vector<std::string>>>& styles);
