#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// The colour a new layer's outline starts from.
extern const Ogre::ColourValue TERRAIN_LAYER_DEFAULT_COLOUR;

// One material of the terrain. Its place in the game's layer list is its
// surface index; only the alpha texture is read by the server itself (the
// terrain's surface map), the rest travels with the map.
class TerrainLayer {
public:
    TerrainLayer() = default;
    TerrainLayer(const std::string& texture, const std::string& alphaTexture, float scaleU, float scaleV);
    virtual ~TerrainLayer() = default;

    std::string texture;
    std::string alphaTexture;
    Ogre::Vector2 scale = Ogre::Vector2(1.0f, 1.0f);
    float decorationDensity = 1.0f;
    std::vector<Ogre::Vector4> decorationRects;
    float decorationSize = 1.0f;
    int32_t decorationMultiplier = 1;
    std::string decorationTexture;
    bool outline = false;
    Ogre::ColourValue outlineColour = TERRAIN_LAYER_DEFAULT_COLOUR;
};
