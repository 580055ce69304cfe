#pragma once

#include <OgreVector.h>

#include <string>

class Character;
class Person;
class Vehicle;

// A box of the map whose tracked instances are reported to the metagame
// when they are inside it.
class Hitbox {
public:
    Hitbox() = default;
    explicit Hitbox(const std::string& id) : mId(id) {}
    virtual ~Hitbox() = default;

    const std::string& getId() const { return mId; }

    void checkTrackedPerson(Person* person, const Ogre::Vector3& position);
    void checkTracked(Character* character);
    void checkTracked(Vehicle* vehicle);
    // Stops tracking every instance.
    void clear();

private:
    std::string mId;
};
