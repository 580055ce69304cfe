#pragma once

// Steers a faction: the commander AI or a player.
class FactionController {
public:
    virtual ~FactionController() = default;
};
