/*
 * Runs a tree of states in which each state has at most one active child, so the active ones form
 * a path down from the root. changeSubState picks the child and runs it for the tick; a child that
 * has ended is exited and forgotten by finishIfEnded. Status moves from INACTIVE through enter to
 * RUNNING, through end to ENDED and through exit back to INACTIVE. serialize writes the active
 * path from the top down, and unserialize restores it without calling enter.
 */
#include "core/State.h"

#include "core/BinaryStream.h"
#include "core/Log.h"

#include <istream>
#include <ostream>


namespace {

// Shared empty values, so that name and subStates can return references for a state that has no
// structure.
const std::vector<State*> NO_SUB_STATES;
const std::string NO_NAME;

}  // namespace

State::~State() {
    // A state owns its children: deleting the root deletes the whole tree.
    if (!mStructure)
        return;
    for (State*& subState : mStructure->subStates) {
        delete subState;
        subState = nullptr;
    }
}

State::Structure& State::structure() {
    if (!mStructure)
        mStructure = std::make_unique<Structure>();
    return *mStructure;
}

const std::string& State::name() const { return mStructure ? mStructure->name : NO_NAME; }

const std::vector<State*>& State::subStates() const { return mStructure ? mStructure->subStates : NO_SUB_STATES; }

void State::requestEnd() {
    // The deepest active state is asked first. A child that has not reached ENDED after being
    // asked keeps its parent from ending too.
    if (mActiveSubState && mActiveSubState->mStatus != ENDED) {
        mActiveSubState->requestEnd();
        if (mActiveSubState->mStatus != ENDED)
            return;
    }
    end();
}

bool State::mayMove() { return false; }

void State::serialize(std::ostream& stream) {
    // Each level writes its child's index, then its own status, then the child's record. An index
    // of -1 marks the end of the path; unserialize reads that byte as signed.
    int32_t index = activeSubStateIndex();
    writeUInt8(stream, index);
    writeUInt8(stream, mStatus);
    if (index >= 0)
        subStates()[size_t(index)]->serialize(stream);
}

void State::unserialize(std::istream& stream, bool skip) {
    // Nothing is stored once a record has gone wrong.
    if (stream.fail())
        return;
    // The index byte is needed to know what follows, so it is read even when
    // skipping.
    int32_t index = -1;
    readInt8(stream, index, false);
    if (stream.fail())
        return;
    State* subState = subStateAt(index);
    if (!subState && index != -1) {
        // The record comes from a peer: it is refused, the program goes on.
        log("ERROR, unserializing soldier state, state not found for id " + std::to_string(index) +
            " id: " + name());
        stream.setstate(std::ios::failbit);
        return;
    }
    if (!skip) {
        // A different child is exited before it is replaced; the same child simply goes on. The
        // new one gets its status from the record, not from enter.
        if (mActiveSubState && mActiveSubState != subState)
            exit();
        mActiveSubState = subState;
    }
    int32_t status = INACTIVE;
    readInt8(stream, status, false);
    if (stream.fail())
        return;
    // When skipping, the bytes are read all the way down the path but no state is changed.
    if (!skip)
        mStatus = status;
    if (subState)
        subState->unserialize(stream, skip);
}

void State::onEnter() {}

void State::update(float) {}

void State::onExit() {}

void State::end() { mStatus = ENDED; }

void State::exit() {
    // Children exit before their parent, so the parent's onExit runs with no active child left.
    if (mActiveSubState) {
        mActiveSubState->exit();
        mActiveSubState = nullptr;
    }
    onExit();
    mStatus = INACTIVE;
}

void State::enter() {
    // An exited state has no active path left; the old pointer is only
    // forgotten.
    mActiveSubState = nullptr;
    onEnter();
    mStatus = RUNNING;
}

void State::assignPathNames() {
    const std::vector<State*>& children = subStates();
    for (size_t i = 0; i < children.size(); ++i) {
        if (!children[i])
            continue;
        // The name is set before descending, as the child builds its own children's names from it:
        // under "a", child 0 becomes "a/0" and its child 2 "a/0/2". Empty slots keep their number.
        children[i]->setName(name() + "/" + std::to_string(i));
        children[i]->assignPathNames();
    }
}

void State::changeSubState(State* target, float dt, bool force) {
    // With force, even the current target is ended and entered afresh.
    if (target != mActiveSubState || force) {
        if (mActiveSubState) {
            if (mActiveSubState->mStatus != ENDED)
                mActiveSubState->requestEnd();
            finishIfEnded();
        }
        // A sub-state that refuses to end keeps running; the caller names the
        // target again on a later tick.
        if (target && !mActiveSubState) {
            mActiveSubState = target;
            target->enter();
        }
    }
    // Runs in the same tick, whether the child is new, unchanged or one that refused to end.
    if (mActiveSubState)
        runActive(dt);
}

void State::runActive(float dt) {
    if (!mActiveSubState) {
        log("CHECK: running state, bad active sub state");
        // fatalError throws, so the null pointer is not used below.
        fatalError();
    }
    if (mActiveSubState->mStatus == RUNNING)
        mActiveSubState->update(dt);
    // A child that ended during its update is exited at once, so the next tick needs a
    // changeSubState with a target before runActive may be called.
    finishIfEnded();
}

void State::finishIfEnded() {
    if (mActiveSubState && mActiveSubState->mStatus == ENDED) {
        mActiveSubState->exit();
        mActiveSubState = nullptr;
    }
}

int32_t State::indexOfSubState(const State* state) const {
    const std::vector<State*>& children = subStates();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == state)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t State::activeSubStateIndex() const {
    if (!mActiveSubState)
        return -1;
    return indexOfSubState(mActiveSubState);
}

State* State::subStateAt(int32_t index) const {
    const std::vector<State*>& children = subStates();
    // The index may come straight from a record, so anything out of range gives null instead of a
    // read past the end.
    if (index < 0 || static_cast<size_t>(index) >= children.size())
        return nullptr;
    return children[size_t(index)];
}

// Only moves the pointer: no enter or exit runs, and an index out of range leaves no active child.
void State::setActiveSubStateByIndex(int32_t index) { mActiveSubState = subStateAt(index); }
