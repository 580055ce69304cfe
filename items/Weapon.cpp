#include "items/Weapon.h"

namespace {
int32_t nextWeaponId = 0;
}

void resetWeaponIds() {
    nextWeaponId = 0;
}

int32_t peekWeaponId() {
    return nextWeaponId;
}
