#pragma once

#include "soldiers/Character.h"

// The soldier: a character with its action state tree.
class Fighter : public Character {
public:
    Fighter() = default;
    ~Fighter() override = default;

    void init(const std::string& name, GameServices* game, int32_t modelIndex, int32_t soldierGroupId) override;
};
