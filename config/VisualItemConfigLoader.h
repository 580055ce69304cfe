#pragma once

#include <string>

class GameServices;
class TiXmlElement;
class VisualItemSpec;

// Reads visual item files into the game's list of visual item definitions.
class VisualItemConfigLoader {
public:
    VisualItemConfigLoader() = default;
    ~VisualItemConfigLoader() = default;
    VisualItemConfigLoader(const VisualItemConfigLoader&) = delete;
    VisualItemConfigLoader& operator=(const VisualItemConfigLoader&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }

private:
    GameServices* mGame = nullptr;
};

// A visual_items list or a single visual_item; anything else stops the
// program.
void loadVisualItemsFile(VisualItemConfigLoader* loader, const std::string& path);
// A new definition, or, for an element naming a file, the definitions of
// that file with the last of them amended by the element.
void loadVisualItemList(VisualItemConfigLoader* loader, const TiXmlElement* element);
// Model, key, times to live and effects of one element.
void readVisualItem(VisualItemConfigLoader* loader, const TiXmlElement* element, VisualItemSpec& spec);
