#include "core/Handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A game object that keeps a handle to itself, as the game's objects do.
struct Object {
    Object() : handle(this) {}
    ~Object() {
        handle.clear();
        handle.release();
    }
    ZKT::Handle<Object> acquireHandle() const { return handle; }

    ZKT::Handle<Object> handle;
};

}  // namespace

TEST(Handle, ReadsEmptyOnceItsObjectHasGone) {
    ZKT::Handle<Object> holder;
    EXPECT_TRUE(holder.isEmpty());
    EXPECT_EQ(0, holder.getCount());
    {
        Object object;
        EXPECT_EQ(1, object.handle.getCount());
        holder = object.acquireHandle();
        EXPECT_EQ(&object, holder.get());
        EXPECT_EQ(2, holder.getCount());
        EXPECT_TRUE(static_cast<bool>(holder));
    }
    // The record outlives the object while a holder keeps it.
    EXPECT_TRUE(holder.isEmpty());
    EXPECT_EQ(nullptr, holder.get());
    EXPECT_EQ(1, holder.getCount());
    holder.release();
    EXPECT_EQ(0, holder.getCount());
}

TEST(Handle, HoldersCountUpAndDown) {
    Object object;
    ZKT::Handle<Object> first = object.acquireHandle();
    ZKT::Handle<Object> second = first;
    EXPECT_EQ(3, object.handle.getCount());
    EXPECT_TRUE(first == second);

    ZKT::Handle<Object> moved = std::move(second);
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(3, object.handle.getCount());

    // Releasing empties only the holder that lets go.
    first.release();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(&object, moved.get());
    EXPECT_EQ(2, object.handle.getCount());

    // Assigning another object's handle lets go of the old one.
    Object other;
    moved = other.acquireHandle();
    EXPECT_EQ(1, object.handle.getCount());
    EXPECT_EQ(2, other.handle.getCount());
    moved = moved;
    EXPECT_EQ(2, other.handle.getCount());
}
