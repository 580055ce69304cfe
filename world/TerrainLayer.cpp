/*
 * Defines the starting outline colour and the constructor that fills a layer's textures and scale.
 */
#include "world/TerrainLayer.h"

const Ogre::ColourValue TERRAIN_LAYER_DEFAULT_COLOUR(0.25f, 0.25f, 0.25f, 1.0f);

TerrainLayer::TerrainLayer(const std::string& texture, const std::string& alphaTexture, float scaleU, float scaleV)
    : texture(texture), alphaTexture(alphaTexture), scale(scaleU, scaleV) {}
