#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <string>

class Character;
class Game;
class Person;
class Vehicle;

// A named box of the map whose tracked instances are reported to the
// metagame when they are inside it. World blocks keep hitboxes by value.
class Hitbox {
public:
    // No game, an empty id and the null box of OGRE's default corners.
    Hitbox() = default;
    virtual ~Hitbox() = default;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    void setId(const std::string& id) { mId = id; }
    const std::string& getId() const { return mId; }
    // A finite box gives its corners; a null or infinite one only its state.
    void setExtents(const Ogre::AxisAlignedBox& box);
    const Ogre::AxisAlignedBox& getBox() const { return mBox; }

    void checkTrackedPerson(Person* person, const Ogre::Vector3& position);
    void checkTracked(Character* character);
    void checkTracked(Vehicle* vehicle);
    // Stops tracking every instance.
    void clear();

private:
    Game* mGame = nullptr;
    std::string mId;
    Ogre::AxisAlignedBox mBox;
};
