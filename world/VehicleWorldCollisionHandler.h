#pragma once

#include "world/WorldCollisionHandler.h"

class ObjectRegistry;
class PresentationFacet;

// Resolves the contacts of one vehicle with static objects and the vehicles
// after it in the list: pushes vehicles apart by mass, damages them, and
// lets a fast vehicle flatten what may be driven over. Soldiers are not its
// business (their own handler meets vehicles).
class VehicleWorldCollisionHandler : public WorldCollisionHandler {
public:
    // The registry's interaction hears of flattened objects, the
    // presentation shows impacts; without them neither happens.
    VehicleWorldCollisionHandler(ObjectRegistry* registry, PresentationFacet* presentation)
        : mRegistry(registry), mPresentation(presentation) {}

    void setVehicle(Vehicle* vehicle);
    // The vehicle's support point moved along the normal by the depth is
    // handed to the vehicle's support contact.
    void pushSupportPoint(int32_t index, const Ogre::Vector3& normal, float depth);

    void process() override;
    bool testCharacter(Character*, Ogre::Vector3&, float&) override { return false; }
    void onCharacterContact(Character*, const Ogre::Vector3&) override {}
    void onStaticObjectContact(StaticObject*, const Ogre::Vector3&, float) override {}
    void onVehicleContact(Vehicle*, const Ogre::Vector3&, float) override {}

private:
    void collideWithRoundObject(StaticObject* object);
    void collideWithBoxObject(StaticObject* object);
    void collideWithVehicle(Vehicle* other);
    void respondToStaticObject(StaticObject* object, const Ogre::Vector3& point, const Ogre::Vector3& normal,
                               float depth);

    ObjectRegistry* mRegistry;
    PresentationFacet* mPresentation;
    Vehicle* vehicle = nullptr;
};
