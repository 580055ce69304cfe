#pragma once

// A base that factions capture and hold.
class GovernArea {
public:
    virtual ~GovernArea() = default;
};
