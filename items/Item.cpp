#include "items/Item.h"

bool matchesFactionRelation(int32_t mode, int32_t factionA, int32_t factionB) {
    if (mode == ANY_FACTION) {
        return true;
    }
    return factionA == factionB ? mode == SAME_FACTION : mode == OTHER_FACTION;
}
