#pragma once

#include "core/Handle.h"

class Character;

// A soldier asked another to wait for him or pick him up. The character
// that is asked owns it and deletes it once it has finished.
class TaxiRequest {
public:
    static constexpr float LIFETIME = 10.0f;

    TaxiRequest(Character* owner, Character* requester);
    virtual ~TaxiRequest() = default;
    TaxiRequest(const TaxiRequest&) = delete;
    TaxiRequest& operator=(const TaxiRequest&) = delete;

    // Counts down; finishes early once both sit in the same vehicle (or
    // both are on foot) or the requester has gone.
    void update(float dt);
    bool isFinished() const { return timer < 0.0f; }
    Character* getRequester() const { return requester.get(); }
    bool isFrom(const Character* character) const { return requester.get() == character; }
    void renew() { timer = LIFETIME; }
    float getTimer() const { return timer; }

private:
    void finish();

    Character* owner;
    ZKT::Handle<Character> requester;
    float timer = LIFETIME;
};
