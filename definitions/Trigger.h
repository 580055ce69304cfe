#pragma once

// When a definition acts: a plain question object that the code owning the
// occasion asks. The base answers no to everything.
class Trigger {
public:
    virtual ~Trigger() = default;

    virtual bool isDestroy() const { return false; }
};

class DestroyTrigger : public Trigger {
public:
    bool isDestroy() const override { return true; }
};
