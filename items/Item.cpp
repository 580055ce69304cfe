#include "items/Item.h"

#include "app/headless/VisualObject.h"

Item::Item() = default;

Item::~Item() = default;

void Item::setup(const std::string& name, Game* game) {
    mName = name;
    mGame = game;
}

void Item::setVisualObject(Visual::Object* object) {
    mVisualObject.reset(object);
}

bool matchesFactionRelation(int32_t mode, int32_t factionA, int32_t factionB) {
    if (mode == ANY_FACTION) {
        return true;
    }
    return factionA == factionB ? mode == SAME_FACTION : mode == OTHER_FACTION;
}
