#pragma once

#include "soldiers/CharacterState.h"

#include <cstdint>
#include <iosfwd>

class Fighter;

// The soldier's action tree. Each state's place in its parent's list is its
// index on the wire; states that carry more than the active path write their
// own fields before it, and the movement states write their actions root
// after it.
// This header holds the bases of the states; each family of states has its
// header beside it (FighterStatesActions.h, FighterStatesMoving.h, ...).
namespace FighterStates {

using FighterState = CharacterState<Fighter>;

// A state with no fields of its own and no children.
class PlainState : public FighterState {
public:
    PlainState(Fighter* fighter, int32_t flagIndex) : FighterState(fighter, flagIndex) {}
};

// A movement state that runs an actions root beside its active sub-state
// and writes it after its own path.
class WithActionsRoot : public FighterState {
public:
    WithActionsRoot(Fighter* fighter, int32_t flagIndex) : FighterState(fighter, flagIndex) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;

protected:
    // Writes the fields that go before the path; none by default.
    virtual void writeFields(std::ostream&) {}
    virtual void readFields(std::istream&, bool) {}
    virtual State* actionsRoot() const = 0;
};

}  // namespace FighterStates
