/*
 * Chooses the top branch of the soldier's behaviour on each update and lets changeSubState run it.
 */
#include "ai/states/Root.h"

#include "ai/FighterAi.h"
#include "ai/states/AttackingAndDefending.h"
#include "ai/states/Celebrating.h"
#include "ai/states/VehicleStates.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

namespace FighterAiStates {

Root::Root(FighterAi* ai) : AiState<FighterAi>(ai) {
    attackingAndDefending = createSubState<AttackingAndDefending>();
    protectingVehicle = createSubState<ProtectingVehicle>();
    celebrating = createSubState<Celebrating>();
}

void Root::update(float dt) {
    Character* character = ai->getCharacter();
    const Person* person = character->getPerson();
    const Vehicle* vehicle = character->getVehicle();
    State* chosen = celebrating;
    // A vehicle order is tested first, so it holds through the countdown at the end of the match
    // too. A driver also goes on as before during the countdown; others celebrate.
    if (person && person->getOrderClass() == Person::VEHICLE_ORDER_CLASS)
        chosen = protectingVehicle;
    else if (!owner()->isMatchEndCountdownRunning() || (vehicle && vehicle->getDriver() == character))
        chosen = attackingAndDefending;
    changeSubState(chosen, dt, false);
}

}  // namespace FighterAiStates
