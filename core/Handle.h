#pragma once

#include <cstdint>

namespace ZKT {

// A counted reference to a game object that reads empty once the object has
// gone away. The object makes the first handle to itself (one count) and keeps
// it; holders take copies, one count each. When the object goes away it clears
// its handle, which empties every copy, and drops its own count. The shared
// record is freed when the last holder lets go. Main thread only.
template <typename T>
class Handle {
public:
    Handle() = default;
    explicit Handle(T* object) : record(new Record{object, 1}) {}
    Handle(const Handle& other) : record(other.record) {
        if (record)
            ++record->count;
    }
    Handle(Handle&& other) noexcept : record(other.record) { other.record = nullptr; }
    Handle& operator=(const Handle& other) {
        if (record != other.record) {
            Handle copy(other);
            swap(copy);
        }
        return *this;
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            release();
            record = other.record;
            other.record = nullptr;
        }
        return *this;
    }
    ~Handle() { release(); }

    // The object, or null once it has gone away or when the handle is empty.
    T* get() const { return record ? record->object : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isEmpty() const { return get() == nullptr; }

    // Lets go of this holder's count; the handle reads empty afterwards.
    void release() {
        if (record && --record->count == 0)
            delete record;
        record = nullptr;
    }

    // For the object going away: every holder of the record reads empty.
    void clear() {
        if (record)
            record->object = nullptr;
    }

    // The number of holders of the shared record; 0 for an empty handle.
    int32_t getCount() const { return record ? record->count : 0; }

    // Holders of the same record, that is of the same object's handle.
    bool operator==(const Handle& other) const { return record == other.record; }
    bool operator!=(const Handle& other) const { return record != other.record; }

    void swap(Handle& other) noexcept {
        Record* mine = record;
        record = other.record;
        other.record = mine;
    }

private:
    struct Record {
        T* object;
        int32_t count;
    };

    Record* record = nullptr;
};

}  // namespace ZKT
