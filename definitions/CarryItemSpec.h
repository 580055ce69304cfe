#pragma once

#include "definitions/Commonness.h"
#include "definitions/Modifiers.h"
#include "items/ItemDropParameters.h"
#include "items/ItemSpecification.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// The definition of a kind of carry item.
class CarryItemSpec : public ItemSpecification {
public:
    CarryItemSpec() = default;
    CarryItemSpec(const CarryItemSpec&) = delete;
    CarryItemSpec& operator=(const CarryItemSpec&) = delete;

    // The position in the game's carry item list.
    int32_t getIndex() const { return index; }

    int32_t index = -1;
    // The mesh file of the model element, its texture and texture rectangle.
    std::string model;
    std::string texture;
    Ogre::Vector4 rect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    // Kept with the definition; nothing reads them.
    float extraFactor1 = 1.0f;
    float extraFactor2 = 1.0f;
    Commonness commonness;
    ItemDropParameters dropParameters;
    std::vector<std::string> tags;
    ItemModifiers modifiers;
    // The key of the carry item this one turns into when used up; the two
    // indexes are linked once every carry item is loaded (-1: none).
    std::string transform_on_consume;
    int32_t transformTargetIndex = -1;
    int32_t transformedFromIndex = -1;

    // The values clients must share with the server, for the content hash.
    void appendContentText(std::string& listing) const;
};
