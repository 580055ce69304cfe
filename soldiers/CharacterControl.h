/*
 * Declares the one set of commands through which a soldier is controlled, so that a source of
 * input need not know what receives them. CharacterController both takes these calls and passes
 * them on to another receiver of the same type, which lets recording sit between the two.
 */
#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>

// Pointers and references are all the interface needs, so these types stay undefined here.
class Character;
class Grenade;
class PickupId;
class Vehicle;

// The operations every input source drives a soldier through. Their order
// numbers the requests of the recorded control stream: keep it.
class CharacterControl {
public:
    virtual void setJump(bool down) = 0;
    virtual void setRun(bool down) = 0;
    virtual void setCrouch(bool down) = 0;
    virtual void setProne(bool down) = 0;
    virtual void setMoveDirection(const Ogre::Vector3& direction) = 0;
    virtual void fire(bool down, const Ogre::Vector3& target) = 0;
    virtual void setReload(bool down) = 0;
    virtual void throwGrenade(bool down, const Ogre::Vector3& target) = 0;
    virtual void setStab(bool down) = 0;
    virtual void changeSquadSize(int32_t delta) = 0;
    virtual void setSquadSize(int32_t size) = 0;
    virtual void requestCall(bool down, int32_t callIndex, const Ogre::Vector3& target) = 0;
    // When read from a stream, a channel outside 0 to SQUAD_CHANNEL_COUNT - 1 is refused before
    // this is called.
    virtual void squadCommand(bool down, const Ogre::Vector3& target, int32_t channel) = 0;
    virtual void selectPrimaryWeapon(bool primary) = 0;
    virtual void setSquadDismounted(bool dismounted) = 0;
    virtual void cycleSquadConfig(int32_t delta) = 0;
    virtual void requestEquip(const PickupId& id, int32_t intoSlot, int32_t target) = 0;
    virtual void requestTransfer(const PickupId& id, int32_t container) = 0;
    virtual void aim(bool down, const Ogre::Vector3& target) = 0;
    virtual void cancelMoveOrder() = 0;
    virtual void sayText(const std::string& text, bool alert) = 0;
    virtual void sayPhrase(const std::string& key, bool alert, int32_t variant) = 0;
    // The vehicle may be null, and so may the arguments of requestFollow and detonate.
    virtual void spotVehicle(bool spotted, Vehicle* vehicle) = 0;
    virtual void requestFollow(Character* other) = 0;
    virtual void detonate(Grenade* grenade) = 0;

protected:
    // Protected and not virtual: nobody can delete a receiver through this interface, so its owner
    // must hold it by its own type.
    ~CharacterControl() = default;
};
