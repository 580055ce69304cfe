#pragma once

#include "core/physics/ParticleSystem.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "world/ObjectRegistry.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <memory>
#include <vector>

class GameServices;

namespace TestSupport {

// Small vehicle definitions and vehicles built from them in the game's spawn
// order. Owns both; definitions outlive the vehicles.
struct VehicleKit {
    // Four tires 0.35 in radius at (+-0.8, 0, +-1.2) (six adds a middle
    // pair), a 1.6 by 0.5 by 2.4 body 0.5 up, a 2 by 1.5 by 3 collision box
    // standing on the ground, and one driver seat.
    VehicleSpec& define(int32_t tires = 4) {
        specs.emplace_back(new VehicleSpec());
        VehicleSpec& spec = *specs.back();
        spec.index = int32_t(specs.size()) - 1;
        spec.key = "kit_vehicle";
        shape(spec, tires);
        VehicleSlot driver;
        driver.type = VehicleSlot::DRIVER;
        spec.addSlot(driver);
        return spec;
    }
    // The tires, body and collision box of define, seats left alone.
    static void shape(VehicleSpec& spec, int32_t tires = 4) {
        spec.tireRadius = 0.35f;
        spec.tirePositions.clear();
        const float rows[3] = {1.2f, 0.0f, -1.2f};
        for (int32_t row = 0; row < (tires == 6 ? 3 : 2); ++row) {
            const float z = tires == 6 ? rows[row] : (row == 0 ? 1.2f : -1.2f);
            spec.tirePositions.push_back(Ogre::Vector3(-0.8f, 0.0f, z));
            spec.tirePositions.push_back(Ogre::Vector3(0.8f, 0.0f, z));
        }
        spec.extent = Ogre::Vector3(1.6f, 0.5f, 2.4f);
        spec.offset = Ogre::Vector3(0.0f, 0.5f, 0.0f);
        spec.top_offset = Ogre::Vector3(0.0f, 1.5f, 0.0f);
        spec.collisionBox = Ogre::AxisAlignedBox(-1.0f, 0.0f, -1.5f, 1.0f, 1.5f, 1.5f);
    }
    // As define, with these seats instead (their occupants are ignored).
    VehicleSpec& defineWithSeats(const std::vector<VehicleSlot>& seats) {
        VehicleSpec& spec = define();
        spec.slots.clear();
        spec.hasDriverSlot = spec.hasGunnerSlot = false;
        for (const VehicleSlot& seat : seats)
            spec.addSlot(seat);
        return spec;
    }
    // Constructed, attached, defined, owned, reset silently, moved to stand
    // at the position and controls reset, in the game's spawn order. Owner
    // -1 is none. Not frozen: tests that want the frozen state take it.
    // Numbered by the game, as the game's own are.
    Vehicle& spawn(GameServices* game, VehicleSpec& spec, const Ogre::Vector3& at, int32_t ownerFaction = -1) {
        vehicles.emplace_back(game ? new Vehicle(game->getRegistry().getIds().vehicles) : new Vehicle());
        build(*vehicles.back(), game, spec, at, ownerFaction);
        return *vehicles.back();
    }
    // spawn for a vehicle the caller keeps.
    static void build(Vehicle& vehicle, GameServices* game, VehicleSpec& spec, const Ogre::Vector3& at,
                      int32_t ownerFaction = -1) {
        vehicle.attachToGame(game);
        vehicle.setSpec(&spec);
        if (ownerFaction >= 0) {
            OwnerByFaction* owner = new OwnerByFaction();
            owner->setFaction(ownerFaction);
            vehicle.setOwner(owner);
        }
        vehicle.reset(true);
        vehicle.moveTo(at);
        vehicle.resetControls();
    }
    // The seats' occupants sit in (the same number of seats).
    static void seat(Vehicle& vehicle, const std::vector<VehicleSlot>& seats) {
        for (size_t i = 0; i < seats.size(); ++i)
            vehicle.setSlotCharacter(int32_t(i), seats[i].occupant);
    }
    // Every body point moves by the velocity (per step) from now on.
    static void setVelocity(Vehicle& vehicle, const Ogre::Vector3& velocity) {
        for (const auto& particle : vehicle.getParticleSystem()->particles())
            particle->setOldPosition(particle->position() - velocity);
    }
    // The built shape turned about the vehicle's place.
    static void turn(Vehicle& vehicle, const Ogre::Quaternion& orientation) {
        vehicle.resetBody(orientation);
        vehicle.updateTransform();
    }

    std::vector<std::unique_ptr<VehicleSpec>> specs;
    std::vector<std::unique_ptr<Vehicle>> vehicles;
};

}  // namespace TestSupport
