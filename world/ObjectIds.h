#pragma once

#include <cstdint>
#include <memory>

// Hands out one kind of object's ids in creation order from 0, so that a
// battle's objects get the same ids on every run.
class IdCounter {
public:
    int32_t take() { return mNext++; }
    int32_t peek() const { return mNext; }
    // An id given from outside (a save, a peer) is not handed out again.
    void keepAbove(int32_t id) {
        if (id >= mNext)
            mNext = id + 1;
    }
    void reset() { mNext = 0; }

private:
    int32_t mNext = 0;
};

// The static objects' numbering, which also counts the living ones: an id
// that a living object holds is never handed out again, so numbering starts
// from 0 again only once none lives.
struct StaticObjectNumbering {
    int32_t nextId = 0;
    int32_t liveCount = 0;
};

// The ids one game gives its objects. Each game counts its own, so that a
// second battle in the process numbers as the first did, and a server and a
// client in one process give the same objects the same ids.
struct ObjectIds {
    IdCounter persons;
    IdCounter vehicles;
    IdCounter weapons;
    IdCounter grenades;
    IdCounter carryItems;
    IdCounter callRequests;
    std::shared_ptr<StaticObjectNumbering> staticObjects = std::make_shared<StaticObjectNumbering>();
};
