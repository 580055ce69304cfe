/*
 * Checks the defaults of a terrain layer, the constructor that takes two textures and a scale, and
 * that a copy carries the textures, decoration rects and outline flag along.
 */
#include "world/TerrainLayer.h"

#include <gtest/gtest.h>

TEST(TerrainLayerTest, DefaultsAndCopies) {
    TerrainLayer layer;
    EXPECT_EQ(layer.texture, "");
    EXPECT_EQ(layer.alphaTexture, "");
    EXPECT_EQ(layer.scale, Ogre::Vector2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(layer.decorationDensity, 1.0f);
    EXPECT_FLOAT_EQ(layer.decorationSize, 1.0f);
    EXPECT_EQ(layer.decorationMultiplier, 1);
    EXPECT_TRUE(layer.decorationRects.empty());
    EXPECT_EQ(layer.decorationTexture, "");
    EXPECT_FALSE(layer.outline);
    EXPECT_EQ(layer.outlineColour, Ogre::ColourValue(0.25f, 0.25f, 0.25f, 1.0f));

    TerrainLayer sand("sand.png", "terrain5_alpha_sand.png", 0.015f, 0.015f);
    EXPECT_EQ(sand.scale, Ogre::Vector2(0.015f, 0.015f));
    // The density is not a constructor argument and keeps its default.
    EXPECT_FLOAT_EQ(sand.decorationDensity, 1.0f);
    sand.decorationRects.emplace_back(0.0f, 0.0f, 0.5f, 0.5f);
    sand.outline = true;
    TerrainLayer copy = sand;
    EXPECT_EQ(copy.texture, "sand.png");
    EXPECT_EQ(copy.alphaTexture, "terrain5_alpha_sand.png");
    // ASSERT stops the test here if the list is empty, since reading element 0 would then be out
    // of range.
    ASSERT_EQ(copy.decorationRects.size(), 1u);
    EXPECT_EQ(copy.decorationRects[0], Ogre::Vector4(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_TRUE(copy.outline);
}
