#pragma once

#include "core/Handle.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class LifecycleFacet;
class ObjectRegistry;
class Person;
class Vehicle;

// A named box of the map whose tracked instances are reported to the
// metagame when they are inside it. World blocks keep hitboxes by value.
class Hitbox {
public:
    static const int32_t INSTANCE_VEHICLE = 0;
    static const int32_t INSTANCE_CHARACTER = 1;

    // One tracked instance: a soldier by his person, or a vehicle by its id.
    struct Entry {
        ZKT::Handle<Person> person;
        int32_t instanceType = INSTANCE_CHARACTER;
        int32_t instanceId = -1;
    };

    // No game, an empty id and the null box of OGRE's default corners.
    Hitbox() = default;
    virtual ~Hitbox() = default;

    // The registry resolves tracked ids; the lifecycle gives the metagame
    // that hears of entries. Without them nothing is found or reported.
    void bind(ObjectRegistry* registry, LifecycleFacet* lifecycle) {
        mRegistry = registry;
        mLifecycle = lifecycle;
    }
    ObjectRegistry* getRegistry() const { return mRegistry; }
    void setId(const std::string& id) { mId = id; }
    const std::string& getId() const { return mId; }
    // A finite box gives its corners; a null or infinite one only its state.
    void setExtents(const Ogre::AxisAlignedBox& box);
    const Ogre::AxisAlignedBox& getBox() const { return mBox; }

    // Starts tracking a vehicle (type 0) or a person (type 1) by id; an id
    // that names none is logged and skipped.
    void track(int32_t instanceType, int32_t instanceId);
    void untrack(int32_t instanceType, int32_t instanceId);
    // Stops tracking every instance.
    void clear();
    bool isTracking(int32_t instanceType, int32_t instanceId) const;
    size_t getTrackedCount() const { return mTracked.size(); }

    // Inside means within the box's x and z, ends included; height and the
    // box's extent state do not count.
    // Reports the person when tracked and at the position inside the box;
    // drops the entries of persons that have gone.
    void checkCharacter(Person* person, const Ogre::Vector3& position);
    // Reports the vehicle when tracked and inside the box.
    void checkVehicle(Vehicle* vehicle);
    void notifyEnter(const Entry& entry);

private:
    ObjectRegistry* mRegistry = nullptr;
    LifecycleFacet* mLifecycle = nullptr;
    std::string mId;
    Ogre::AxisAlignedBox mBox;
    std::map<std::pair<int32_t, int32_t>, Entry> mTracked;
};
