#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

class Character;
class StaticObject;
class Vehicle;

// Resolves the contacts of one moving body with the soldiers, static
// objects and vehicles around it. Built on the caller's stack for one body
// at one moment; owns nothing. Tests write a unit normal pointing from the
// candidate towards the probe and a positive depth.
class WorldCollisionHandler {
public:
    WorldCollisionHandler() = default;
    virtual ~WorldCollisionHandler() = default;

    // Characters (dead ones skipped), static objects (intact and colliding
    // ones), then vehicles (active ones, not the skipped one). A response
    // must not change the lists.
    virtual void process();
    virtual bool testCharacter(Character* character, Ogre::Vector3& normal, float& depth);
    virtual bool testRoundObject(StaticObject* object, Ogre::Vector3& normal, float& depth);
    virtual bool testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth);
    virtual bool testVehicle(Vehicle* vehicle, Ogre::Vector3& normal, float& depth);
    virtual void onCharacterContact(Character* character, const Ogre::Vector3& push) = 0;
    virtual void onStaticObjectContact(StaticObject* object, const Ogre::Vector3& normal, float depth) = 0;
    virtual void onVehicleContact(Vehicle* vehicle, const Ogre::Vector3& normal, float depth) = 0;

    void setCharacters(const std::vector<Character*>* list) { characters = list; }
    void setStaticObjects(const std::vector<StaticObject*>* list) { staticObjects = list; }
    void setVehicles(const std::vector<Vehicle*>* list, Vehicle* skip) {
        vehicles = list;
        skipVehicle = skip;
    }
    void setFirstCharacterIndex(int32_t index) { firstCharacterIndex = index; }
    void setFirstVehicleIndex(int32_t index) { firstVehicleIndex = index; }
    void setNotifyVehicleContact(bool notify) { notifyVehicleContact = notify; }

    // Vehicles farther than this in |dx| + |dz| are never tested.
    static constexpr float VEHICLE_TEST_RANGE = 20.0f;

protected:
    const std::vector<Character*>* characters = nullptr;
    const std::vector<StaticObject*>* staticObjects = nullptr;
    const std::vector<Vehicle*>* vehicles = nullptr;
    Vehicle* skipVehicle = nullptr;
    bool testStaticObjects = true;
    bool testCharacters = true;
    int32_t firstCharacterIndex = 0;
    int32_t firstVehicleIndex = 0;
    float probeRadius = 1.0f;
    Ogre::Vector3 probeCentre = Ogre::Vector3::ZERO;
    bool notifyVehicleContact = true;
};

// The probe is a soldier's body: an upright cylinder against soldiers, a
// circle against round objects and plain boxes, a sphere that steps onto
// walkable boxes and against vehicles.
class CharacterWorldCollisionHandler : public WorldCollisionHandler {
public:
    CharacterWorldCollisionHandler() = default;

    // Takes the soldier's place and clears his ground contact, which the
    // static object responses set afresh.
    void setCharacter(Character* soldier);

    bool testCharacter(Character* other, Ogre::Vector3& normal, float& depth) override;
    bool testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth) override;
    bool testVehicle(Vehicle* vehicle, Ogre::Vector3& normal, float& depth) override;
    void onCharacterContact(Character* other, const Ogre::Vector3& push) override;
    void onStaticObjectContact(StaticObject* object, const Ogre::Vector3& normal, float depth) override;
    void onVehicleContact(Vehicle* vehicle, const Ogre::Vector3& normal, float depth) override;

private:
    Character* character = nullptr;
};
