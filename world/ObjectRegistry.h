#pragma once

// The battle's objects: the lists of soldiers, persons, vehicles, items,
// factions, bases and squads, their lookups by id and sync id, and the next
// sync ids. The game owns one and hands it out by reference.
class ObjectRegistry {
public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;
};
