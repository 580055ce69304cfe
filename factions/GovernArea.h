#pragma once

#include <cstdint>
#include <string>

// A base that factions capture and hold.
class GovernArea {
public:
    virtual ~GovernArea() = default;

    const std::string& getName() const { return name; }
    // -1 while no faction holds the base.
    int32_t getOwnerId() const { return ownerId; }

private:
    std::string name;
    int32_t ownerId = -1;
};
