/*
 * Declares the three stages of using a vehicle: climbing in, being carried and jumping out. While
 * he is carried, a parent state picks one child by the kind of seat and keeps the body placed in
 * it, so the children deal mainly with pose, facing and weapon. The entering state holds its
 * target vehicle and seat itself, because the character is not attached until the animation is
 * over.
 */
#pragma once

#include "soldiers/FighterStates.h"

#include <cstdint>
#include <iosfwd>

class Vehicle;

// Getting into a vehicle seat, riding in it and jumping out.
namespace FighterStates {

class NoActionHiddenWeapon;
class PassengerActionsRoot;

class DrivingInVehicle : public PlainState {
public:
    DrivingInVehicle(Fighter* fighter) : PlainState(fighter, -1) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

// Runs one of its two children itself; a lead byte on the wire names which.
class TravellingInVehicle : public FighterState {
public:
    TravellingInVehicle(Fighter* fighter);
    // The lead byte must be written and read in the same place by both, or the child's data is
    // taken for something else.
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // Both exist for the life of the state, but onEnter starts only one of them.
    PassengerActionsRoot* passengerActions;
    NoActionHiddenWeapon* noActionHiddenWeapon;
};

// Adds no behaviour of its own: InVehicle does the hiding and the positioning.
class TravellingHiddenInVehicle : public PlainState {
public:
    TravellingHiddenInVehicle(Fighter* fighter) : PlainState(fighter, -1) {}
};

class GunnerHiddenInVehicle : public PlainState {
public:
    GunnerHiddenInVehicle(Fighter* fighter) : PlainState(fighter, 17) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

class InVehicle : public FighterState {
public:
    InVehicle(Fighter* fighter);
    void update(float dt) override;
    void onExit() override;

    DrivingInVehicle* drivingInVehicle;
    TravellingInVehicle* travellingInVehicle;
    TravellingHiddenInVehicle* travellingHiddenInVehicle;
    GunnerHiddenInVehicle* gunnerHiddenInVehicle;
};

class EnteringVehicle : public FighterState {
public:
    EnteringVehicle(Fighter* fighter) : FighterState(fighter, 13) {}
    void serialize(std::ostream& stream) override;
    void unserialize(std::istream& stream, bool skip) override;
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // A record may name any seat: one the vehicle lacks counts as no vehicle.
    bool hasSeat() const;

    // Must be filled in before the state is entered; with these defaults hasSeat fails and the
    // first update ends the state.
    Vehicle* vehicle = nullptr;
    int32_t seatIndex = -1;
};

class LeavingVehicle : public PlainState {
public:
    LeavingVehicle(Fighter* fighter) : PlainState(fighter, 14) {}
    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

}  // namespace FighterStates
