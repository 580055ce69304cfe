#include "items/ItemRules.h"

#include "game/Game.h"

int32_t countOtherFactions(const Game* game) {
    return game ? int32_t(game->getFactions().size()) - 1 : -1;
}

int32_t otherFactionIndex(int32_t faction, int32_t i, const Game* game) {
    if (countOtherFactions(game) <= 0)
        return -1;
    return i < faction ? i : i + 1;
}

void applyItemModifiers(Game*, Character*, ValueModifier ItemModifiers::*, float&) {
    // Item definitions carry no modifiers yet: the value stays as it is.
}
