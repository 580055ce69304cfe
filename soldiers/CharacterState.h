#pragma once

#include "core/State.h"

#include <cstdint>
#include <iosfwd>

// A state of a character's action tree: the hierarchical state with the
// character it belongs to and the character state flag bit it holds while
// it runs (-1 for none).
template <class T>
class CharacterState : public State {
public:
    CharacterState(T* owner, int32_t flagIndex) : character(owner), stateFlagIndex(flagIndex) {}

    // After a read every state on the active path holds its flag bit again.
    void unserialize(std::istream& stream, bool skip) override;
    void exit() override;
    void enter() override;

    // The game the tree acts in: always its character's.
    auto owner() const { return character->getGame(); }
    T* getCharacter() const { return character; }
    int32_t getStateFlagIndex() const { return stateFlagIndex; }

protected:
    T* character;
    int32_t stateFlagIndex;
};
