#pragma once

class CharacterAiSpec;

// One loading of AI constants: the record being filled. Without a target
// the first parameters read make a new record with the defaults, which the
// caller takes with getTarget; the loader never deletes it. With a target (a
// record already in play) only the parameters read change.
class CharacterAiConfigLoader {
public:
    void setTarget(CharacterAiSpec* target) { mTarget = target; }
    CharacterAiSpec* getTarget() const { return mTarget; }

private:
    CharacterAiSpec* mTarget = nullptr;
};
