#pragma once

#include <OgreVector.h>

#include <cstdint>

class Game;
class Person;
class Vehicle;
class WorldBlock;

// Stands in for a soldier whose block is inactive: a position, its person
// and an optional vehicle.
class VirtualCharacter {
public:
    VirtualCharacter() = default;
    virtual ~VirtualCharacter() = default;
    VirtualCharacter(const VirtualCharacter&) = delete;
    VirtualCharacter& operator=(const VirtualCharacter&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    void setPerson(Person* person) { mPerson = person; }
    Person* getPerson() const { return mPerson; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    float getHeight() const { return mHeight; }
    Vehicle* getVehicle() const { return mVehicle; }

    // Keeps the position on the ground plane and the height apart; returns
    // the person's move-order flag.
    bool setPosition(const Ogre::Vector3& position);

    bool isDead() const;
    int32_t getFactionId() const;
    WorldBlock* getWorldBlock() const;
    void setWorldBlock(WorldBlock* block);

private:
    Game* mGame = nullptr;
    Person* mPerson = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    float mHeight = 0.0f;
    Vehicle* mVehicle = nullptr;
};
