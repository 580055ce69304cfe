// A squad leader's orders, taxi requests and the seat search.

#include "soldiers/Character.h"

#include "config/CharacterSpec.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/TaxiRequest.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Vehicles a target's block looks at for an emplacement: 1.5 block widths.
const float EMPLACEMENT_SEARCH_RANGE = 1.0f;
// Vehicles near the soldier's block a seat is looked for in: 3 widths.
const float SEAT_SEARCH_RANGE = 0.0f;
// Exclusive limit on the horizontal gap between an order's target and an emplacement. Below it the
// order concerns the emplacement and not the ground.
const float EMPLACEMENT_ORDER_DISTANCE = 2.0f;
const float REPEATED_ORDER_DISTANCE = 2.0f;
// Given to squadOrderCooldown when an order is repeated close to the last one; an order farther
// off sets the cooldown to zero instead.
const float REPEATED_ORDER_COOLDOWN = 10.0f;
const float SEAT_VEHICLE_MAX_SPEED = 0.5f;
// Compared with the sum of the x and z differences, not with a straight line: differences of 12
// and 9 make 21 and are refused, though the vehicle is only 15 away.
const float SEAT_VEHICLE_MAX_DISTANCE = 20.0f;
const float SEAT_REACH_OFFSET = 0.2f;
const float SEAT_MAX_HEIGHT_DIFFERENCE = 4.0f;
// 1.6 squared, as the seat reach has always been compared.
const float SEAT_REACH_SQUARED = 2.5599997f;
const int32_t LEAVING_VEHICLE_FLAG = 14;

// The result stays squared, so it has to be compared with a squared limit. Height is dropped here
// and needs a test of its own.
float horizontalSquaredDistance(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    return Ogre::Vector2(a.x - b.x, a.z - b.z).squaredLength();
}

// A vehicle without a spec does not count as an emplacement.
bool isEmplacement(const Vehicle& vehicle) {
    const VehicleSpec* spec = vehicle.getSpec();
    return spec && spec->hasGunnerSlot && !spec->hasDriverSlot;
}

// Usable at all by a soldier of the faction.
bool isUsableBy(const Vehicle& vehicle, int32_t factionId) {
    if (!vehicle.isActive() || vehicle.isLocked() || vehicle.isBroken())
        return false;
    const VehicleSpec* spec = vehicle.getSpec();
    // The owner id is compared with a faction id, so the owner-only rule admits the whole faction.
    // A vehicle without a spec has no such rule.
    return !spec || !spec->allow_owner_to_use_only || vehicle.getOwnerId() == factionId;
}

std::vector<std::pair<std::string, std::string>> vehicleNameReplacement(const Vehicle& vehicle) {
    return {{"%vehicle_name", vehicle.getSpec() ? vehicle.getSpec()->name : std::string()}};
}

}  // namespace

// Without a spec there are no texts to pick from and the soldier stays silent.
void Character::sayLine(const std::string& key) {
    if (characterSpec)
        say(characterSpec->texts.getRandom(key));
}

// Finds the nearest usable emplacement first and applies the distance limit to that one alone.
// With emplacements at 1.5 and 1.8 from the target the first is returned; with the nearest at
// exactly 2.0 the result is null.
Vehicle* Character::findEmplacementNear(const Ogre::Vector3& target) {
    if (!game)
        return nullptr;
    // The list is a member that findVehicleSeat fills too, so it is emptied before the query.
    nearVehicles.clear();
    game->getBlockGrid().getVehiclesNearBlock(game->getBlockGrid().getBlockAt(target), nearVehicles,
                                              EMPLACEMENT_SEARCH_RANGE);
    Vehicle* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (Vehicle* vehicle : nearVehicles) {
        if (!isEmplacement(*vehicle) || !isUsableBy(*vehicle, getFactionId()))
            continue;
        const float distance = distanceXZ(vehicle->getPosition(), target);
        if (distance < nearestDistance) {
            nearest = vehicle;
            nearestDistance = distance;
        }
    }
    // With no match the distance is still the largest float, so this test also covers the empty
    // case.
    return nearestDistance < EMPLACEMENT_ORDER_DISTANCE ? nearest : nullptr;
}

// Routes a leader's order: on channel 0 an emplacement near the target takes it, and otherwise it
// becomes the channel's stored target. Releasing the button changes only the button state.
void Character::squadCommand(bool down, const Ogre::Vector3& target, int32_t channel) {
    // Only two channels exist; a peer's byte may name another.
    if (channel < 0 || channel >= SQUAD_CHANNEL_COUNT)
        return;
    if (channel == 0) {
        // An emplacement order returns early and leaves the button, the cooldown and the stored
        // target as they were. Whether a gunner sits there decides between leaving and occupying.
        if (Vehicle* emplacement = findEmplacementNear(target)) {
            if (emplacement->hasGunner())
                orderLeaveVehicle(emplacement);
            else
                orderOccupyVehicle(emplacement);
            return;
        }
    }
    ButtonState& button = squadCommandButtons[channel];
    // Read before set() overwrites it; the repeat test below needs the earlier state.
    const bool wasDown = button.isDown();
    button.set(down);
    if (!down)
        return;
    if (wasDown) {
        // Must run before the new target is stored, since it measures from the previous one. A
        // target 1.5 from the last sets the cooldown to 10, one 3 away clears it.
        if (distanceXZ(target, squadCommandTargets[channel]) < REPEATED_ORDER_DISTANCE) {
            squadOrderCooldown = REPEATED_ORDER_COOLDOWN;
            if (squadMemberCount > 0 && !isDead())
                sayLine("Quickly!");
        } else {
            squadOrderCooldown = 0.0f;
        }
    }
    squadCommandTargets[channel] = target;
    squadCommandFresh[channel] = false;
}

// Assigns the nearest fit squad member who has no request yet and announces it. hasTeamInfo is
// asked first, so that getOrCreateTeamInfo further down is reached only for a soldier who has a
// team.
void Character::orderOccupyVehicle(Vehicle* emplacement) {
    if (!game || !emplacement || game->isSlaveMode() || !game->getRegistry().hasTeamInfo(this))
        return;
    // One request per squad member at most and one per emplacement: with three members and three
    // requests, a fourth emplacement is refused.
    if (int32_t(vehicleRequests.size()) >= squadMemberCount || vehicleRequests.count(emplacement))
        return;
    Character* chosen = nullptr;
    float chosenDistance = std::numeric_limits<float>::max();
    for (Character* member : game->getRegistry().getOrCreateTeamInfo(this)->getMembers()) {
        if (!member || member->isWounded() || member->isDead())
            continue;
        bool assigned = false;
        // The member is not null here, so a request whose handle has lost its soldier matches
        // nobody.
        for (const auto& request : vehicleRequests)
            assigned = assigned || request.second.get() == member;
        if (assigned)
            continue;
        const float distance = distanceXZ(member->getPosition(), emplacement->getPosition());
        if (distance < chosenDistance) {
            chosen = member;
            chosenDistance = distance;
        }
    }
    if (!chosen)
        return;
    // Stored as a handle, so that pruneVehicleRequests can notice a soldier who no longer exists.
    vehicleRequests[emplacement] = chosen->acquireHandle();
    if (game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->characterSay(this, "Occupy that vehicle!",
                                                           vehicleNameReplacement(*emplacement), false);
}

// Withdraws the request for this emplacement; without one nothing happens. The line is spoken only
// if the assigned member really sits in it, but the request is erased either way.
void Character::orderLeaveVehicle(Vehicle* emplacement) {
    if (!game || game->isSlaveMode())
        return;
    auto found = vehicleRequests.find(emplacement);
    if (found == vehicleRequests.end())
        return;
    Character* member = found->second.get();
    if (member && member->getVehicle() == emplacement && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->characterSay(this, "Leave the vehicle!",
                                                           vehicleNameReplacement(*emplacement), false);
    vehicleRequests.erase(found);
}

// Drops each request whose emplacement or member can no longer fulfil it, which also frees a place
// under the limit in orderOccupyVehicle.
void Character::pruneVehicleRequests() {
    if (vehicleRequests.empty())
        return;
    // Without a team the pointer is null and all requests fail the test below.
    const TeamInfo* team =
        game && game->getRegistry().hasTeamInfo(this) ? game->getRegistry().getOrCreateTeamInfo(this) : nullptr;
    for (auto request = vehicleRequests.begin(); request != vehicleRequests.end();) {
        const Vehicle* emplacement = request->first;
        Character* member = request->second.get();
        // The gunner's place may be empty, as the member may still be on his way, but another
        // soldier in it ends the request.
        const bool holds = !emplacement->isBroken() && emplacement->isActive() && !emplacement->isLocked() &&
                           member && !member->isWounded() && !member->isDead() && team &&
                           team->findMemberIndex(member) >= 0 &&
                           (!emplacement->getGunnerOfTurret(0) || emplacement->getGunnerOfTurret(0) == member);
        if (holds)
            ++request;
        else
            request = vehicleRequests.erase(request);
    }
}

// Keeps one request per requester: asking again renews the existing one instead of adding a
// second.
void Character::addTaxiRequest(Character* requester) {
    for (const std::unique_ptr<TaxiRequest>& request : taxiRequests) {
        if (request->isFrom(requester)) {
            request->renew();
            return;
        }
    }
    taxiRequests.emplace_back(new TaxiRequest(this, requester));
}

// Returns true only with a free seat, given through seatVehicle and seat. If there is none and
// allowTakeOver is set, it may ask for an occupied seat, yet still returns false.
bool Character::findVehicleSeat(Vehicle*& seatVehicle, int32_t& seat, bool allowTakeOver) {
    // Returning here leaves both output arguments untouched; from the next step on they are reset
    // to null and -1.
    if (isStateFlagSet(ENTERING_VEHICLE_FLAG) || isStateFlagSet(LEAVING_VEHICLE_FLAG) || !characterSpec ||
        !characterSpec->CAN_USE_VEHICLES || actionsBlocked)
        return false;
    seatVehicle = nullptr;
    seat = -1;
    if (!game)
        return false;

    const Ogre::Vector3 position = getPosition();
    const Ogre::Vector3 velocity = getVelocity();
    // A soldier who is practically standing still has no usable direction of movement, so the way
    // he faces is used.
    const Ogre::Vector3 heading = velocity.length() >= 0.00001f ? velocity : forward;
    // The reach is measured from a point slightly ahead. Heading along x from the origin it is
    // centred on 0.2, so a seat 1.7 ahead gives 2.25 and passes, while one 1.7 behind gives 3.61
    // and fails.
    Ogre::Vector3 reach = heading;
    reach.y = 0.0f;
    reach = position + SEAT_REACH_OFFSET * (reach.length() > 1e-8f ? reach.normalisedCopy() : reach);

    Character* candidate = nullptr;
    float bestFree = std::numeric_limits<float>::max();
    const float ownAuthority = getAuthority();
    nearVehicles.clear();
    game->getBlockGrid().getVehiclesNearBlock(getWorldBlock(), nearVehicles, SEAT_SEARCH_RANGE);
    for (Vehicle* vehicle : nearVehicles) {
        const Ogre::Vector3& place = vehicle->getPosition();
        // The comparisons are written negated so that a NaN is refused too.
        if (!isUsableBy(*vehicle, getFactionId()) || !(vehicle->getVelocity().length() < SEAT_VEHICLE_MAX_SPEED) ||
            !(std::fabs(place.x - position.x) + std::fabs(place.z - position.z) < SEAT_VEHICLE_MAX_DISTANCE))
            continue;
        for (int32_t index = 0; index < vehicle->getSeatCount(); ++index) {
            const Ogre::Vector3 seatPosition = vehicle->getSlotPosition(index);
            const float distance = horizontalSquaredDistance(seatPosition, reach);
            if (!(std::fabs(seatPosition.y - position.y) < SEAT_MAX_HEIGHT_DIFFERENCE) ||
                !(distance < SEAT_REACH_SQUARED) || !(distance < bestFree))
                continue;
            const VehicleSlot& slot = vehicle->getSlots()[size_t(index)];
            // The distance already beat the best free seat, so the nearest one wins and a tie
            // keeps the first found.
            if (!slot.hasPerson()) {
                seatVehicle = vehicle;
                seat = index;
                bestFree = distance;
                continue;
            }
            Character* occupant = slot.occupant;
            const float authority = occupant->getAuthority();
            if (!candidate || (authority < ownAuthority && authority >= candidate->getAuthority()))
                candidate = occupant;
        }
    }
    // A free seat ends the search here, whatever occupied seats were seen on the way.
    if (seatVehicle && seat >= 0)
        return true;

    Vehicle* occupied = candidate ? candidate->getVehicle() : nullptr;
    const VehicleSpec* spec = occupied ? occupied->getSpec() : nullptr;
    if (!allowTakeOver || !spec || (spec->characterLeaveRequestMode != 1 && spec->characterLeaveRequestMode != 2))
        return false;
    // A spec at this point implies a candidate, since it was reached through him. Within the
    // faction a higher authority keeps the seat and answers back, while an equal or lower one is
    // taken over. Another faction's soldier is taken over in mode 2 only.
    Interaction* interaction = game->getRegistry().getInteraction();
    if (candidate->getFactionId() == getFactionId()) {
        if (candidate->getAuthority() > ownAuthority) {
            if (characterSpec)
                candidate->say(characterSpec->texts.getRandom("Buzz off"));
        } else if (interaction) {
            interaction->takeOverVehicle(candidate, this, true, false);
        }
    } else if (spec->characterLeaveRequestMode == 2 && interaction) {
        interaction->takeOverVehicle(candidate, this, false, false);
    }
    return false;
}

// Taxi requests.

TaxiRequest::TaxiRequest(Character* requestOwner, Character* asking)
    : owner(requestOwner), requester(asking ? asking->acquireHandle() : ZKT::Handle<Character>()) {}

void TaxiRequest::finish() {
    timer = -1.0f;
    requester.release();
}

// Ends the request when the requester's handle has gone empty. Otherwise the time runs down, and a
// request that runs out in this step lets go of the requester without comparing vehicles.
void TaxiRequest::update(float dt) {
    if (isFinished())
        return;
    Character* other = requester.get();
    if (!other) {
        finish();
        return;
    }
    timer -= dt;
    if (timer < 0.0f)
        requester.release();
    else if (owner->getVehicle() == other->getVehicle())
        finish();
}
