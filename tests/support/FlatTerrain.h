#pragma once

#include "tests/support/TempFolder.h"
#include "world/World.h"

#include <OgreImage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Gives the world flat terrain: a square of the given size whose ground lies
// at the given height (0 or more) everywhere.
inline void loadFlatTerrain(World& world, float size, float height) {
    TempFolder folder;
    folder.write("terrain.cfg", "PageSize=3\nPageWorldX=" + std::to_string(size) +
                                    "\nMaxHeight=" + std::to_string(height > 0.0f ? height : 1.0f) + "\n");
    world.readTerrainConfig(folder.file("terrain.cfg"));
    std::vector<uint8_t> samples(9, height > 0.0f ? 255 : 0);
    Ogre::Image image;
    image.loadDynamicImage(samples.data(), 3, 3, Ogre::PF_L8);
    world.buildHeightGrid(image);
    world.buildNormalGrid();
}

}  // namespace TestSupport
