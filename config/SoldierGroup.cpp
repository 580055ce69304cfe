#include "config/SoldierGroup.h"

#include "config/CharacterSpec.h"

SoldierGroup::SoldierGroup(int32_t id, const std::string& name) : mId(id), mName(name) {}

SoldierGroup::~SoldierGroup() = default;

void SoldierGroup::setCharacterSpec(CharacterSpec* spec) {
    mCharacterSpec.reset(spec);
}
