#pragma once

// A bullet in flight; the game owns and deletes it.
class Bullet {
public:
    virtual ~Bullet() = default;
};
