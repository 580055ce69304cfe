#include "items/Grenade.h"

namespace {
int32_t nextGrenadeId = 0;
}

void resetGrenadeIds() {
    nextGrenadeId = 0;
}

int32_t peekGrenadeId() {
    return nextGrenadeId;
}

Grenade::Grenade() : mId(nextGrenadeId++), mHandle(this) {}

Grenade::~Grenade() {
    mHandle.clear();
}
