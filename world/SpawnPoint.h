#pragma once

// A place where the game can put new soldiers.
class SpawnPoint {
public:
    virtual ~SpawnPoint() = default;
};
