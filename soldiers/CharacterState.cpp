/*
 * Ties a state's flag bit on the character to the state's life: set on entering, cleared on
 * leaving, and set again after a real read that succeeded.
 */
#include "soldiers/CharacterState.h"

#include "soldiers/Fighter.h"

#include <istream>

template <class T>
void CharacterState<T>::unserialize(std::istream& stream, bool skip) {
    State::unserialize(stream, skip);
    if (!skip && stream && stateFlagIndex >= 0)
        character->setStateFlag(stateFlagIndex, true);
}

template <class T>
void CharacterState<T>::exit() {
    State::exit();
    if (stateFlagIndex >= 0)
        character->setStateFlag(stateFlagIndex, false);
}

template <class T>
void CharacterState<T>::enter() {
    State::enter();
    if (stateFlagIndex >= 0)
        character->setStateFlag(stateFlagIndex, true);
}

// The member bodies are in this file, so another character type needs its own line here to link.
template class CharacterState<Fighter>;
