#pragma once

#include "config/ContentFiles.h"

#include <string>

class CarryItemSpec;
class GameServices;
class TiXmlElement;

// Carries the game through the reading of carry item definitions: one
// context serves one element of the map configuration and the files it
// reaches.
class CarryItemLoadContext {
public:
    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    // The definition the reading created or amended last; what an element
    // naming a file that is not an .xml file amends.
    LastTouchedRecord<CarryItemSpec>& getLastTouched() { return mLastTouched; }

private:
    GameServices* mGame = nullptr;
    LastTouchedRecord<CarryItemSpec> mLastTouched;
};

// One carry_item element. With a file attribute the file's definitions are
// read, and unless the file is an .xml file the element amends the last
// definition that file created or amended; without one the element is a new
// definition at the end of the game's list.
void loadCarryItemElement(CarryItemLoadContext* context, const TiXmlElement* element);
// A carry_items list or a single carry_item; anything else (a missing file
// too) logs "CHECK: carry_items or carry_item element not found" and stops
// the program.
void loadCarryItemsFile(CarryItemLoadContext* context, const std::string& path);
// The element's attributes and children into the definition; absent ones
// keep what the definition had.
void readCarryItemAttributes(CarryItemLoadContext* context, const TiXmlElement* element, CarryItemSpec& definition);
