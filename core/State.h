#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// A node of a behaviour tree (the soldier action tree and the soldier AI
// tree). There are no events: each tick a state's update names the sub-state
// that should run through changeSubState, and the base class ends, exits and
// enters sub-states so that an old sub-state's exit always completes before
// the new one's enter.
class State {
public:
    enum Status : int32_t { INACTIVE = 0, RUNNING = 1, ENDED = 2 };

    State() = default;
    // Deletes the owned sub-states in list order.
    virtual ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Virtual operations, kept in this order: derived trees rely on the slots.
    // Ends the active path from the innermost state outwards; a sub-state
    // that does not end keeps this state running too.
    virtual void requestEnd();
    virtual bool mayMove();
    // Writes the active path: per level the active sub-state's index (0xFF
    // for none) and this state's status.
    virtual void serialize(std::ostream& stream);
    // Reads the active path back; the status comes from the stream and no
    // enter hook runs. With skip set the same bytes are consumed and nothing
    // changes. An index outside the list fails the stream; a failed stream
    // is left alone.
    virtual void unserialize(std::istream& stream, bool skip);
    virtual void onEnter();
    virtual void update(float dt);
    virtual void onExit();
    virtual void end();
    virtual void exit();
    virtual void enter();

    // Appends a sub-state; the parent owns it from now on. Trees are built
    // completely before they are first entered.
    template <class T>
    T* addSubState(std::unique_ptr<T> state) {
        T* added = state.get();
        structure().subStates.push_back(state.release());
        return added;
    }

    void setName(const std::string& name) { structure().name = name; }
    const std::string& name() const;
    // Names every sub-state "<parent>/<index>", recursively.
    void assignPathNames();

    int32_t status() const { return mStatus; }
    State* activeSubState() const { return mActiveSubState; }
    const std::vector<State*>& subStates() const;
    void setRunning() { mStatus = RUNNING; }

    void callEnter() { enter(); }
    void callUpdate(float dt) { update(dt); }
    void callExit() { exit(); }

    // Makes the target the running sub-state (none ends the active one) and
    // runs it. With force set the active sub-state is restarted.
    void changeSubState(State* target, float dt, bool force);
    void runActive(float dt);
    void finishIfEnded();

    int32_t indexOfSubState(const State* state) const;
    int32_t activeSubStateIndex() const;
    // None for an index outside the list.
    State* subStateAt(int32_t index) const;
    // -1 (or any index outside the list) clears the active sub-state; no
    // hooks run and no status changes.
    void setActiveSubStateByIndex(int32_t index);
    void setActiveSubState(State* state) { mActiveSubState = state; }

protected:
    int32_t mStatus = INACTIVE;
    State* mActiveSubState = nullptr;

private:
    // What a step does not read: the sub-states and the name. Kept apart so
    // that the fields a step does read (the status, the active sub-state and
    // the derived state's own) share the state's first cache line.
    struct Structure {
        std::vector<State*> subStates;
        std::string name;
    };
    Structure& structure();

    std::unique_ptr<Structure> mStructure;
};
