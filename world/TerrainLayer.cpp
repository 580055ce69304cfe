#include "world/TerrainLayer.h"

TerrainLayer::TerrainLayer(const std::string& texture, const std::string& alphaTexture, float scaleU, float scaleV)
    : texture(texture), alphaTexture(alphaTexture), scale(scaleU, scaleV) {}
