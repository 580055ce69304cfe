#pragma once

#include "world/WorldCollisionHandler.h"

class FreeItem;

// The probe is a free item: a sphere of its radius against soldiers (a
// capsule of their posture height), static objects and vehicles. An item
// at rest meets soldiers and vehicles only when it asks to; the item answers
// every contact by its own rules.
class FreeItemWorldCollisionHandler : public WorldCollisionHandler {
public:
    FreeItemWorldCollisionHandler() = default;

    // Takes the item's place, radius and speed.
    void setItem(FreeItem* item);

    // The base's order and skipping; an item that expires in a contact
    // leaves the rest of that kind untested.
    void process() override;
    bool testCharacter(Character* character, Ogre::Vector3& normal, float& depth) override;
    bool testRoundObject(StaticObject* object, Ogre::Vector3& normal, float& depth) override;
    bool testBoxObject(StaticObject* object, Ogre::Vector3& normal, float& depth) override;
    void onCharacterContact(Character* character, const Ogre::Vector3& push) override;
    void onStaticObjectContact(StaticObject* object, const Ogre::Vector3& normal, float depth) override;
    void onVehicleContact(Vehicle* vehicle, const Ogre::Vector3& normal, float depth) override;

private:
    bool isStill() const;

    FreeItem* item = nullptr;
    // Per step, taken when the item is set.
    float speed = 0.0f;
};
