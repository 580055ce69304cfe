// The soldier AI's judgement of a gun: whether manning it would give the
// gunner something to shoot at.

#include "items/Vehicle.h"

#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "definitions/VehicleSpec.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"

namespace {

// How far a gun's gunner is expected to look.
const float MANNING_SIGHT_RANGE = 50.0f;
const int32_t MANNING_SEAT = 0;

}  // namespace

bool Vehicle::isWorthManning(Person* person, WorldBlock* block, VehicleTask* task) {
    if (!person || !mSpec || !mGame)
        return false;
    const SoldierGroup* group = person->getSoldierGroup();
    const CharacterAiSpec* groupParameters = group ? group->getCharacterAiSpec() : nullptr;
    const CharacterAiSpec fallback;
    const CharacterAiSpec& parameters = groupParameters ? *groupParameters : fallback;
    const int32_t orderClass = person->getOrderClass() == Person::ATTACK_ORDER_CLASS ? Person::ATTACK_ORDER_CLASS
                                                                                     : Person::DEFEND_ORDER_CLASS;
    // A fixed weapon points where the vehicle points: always worth a try.
    if (!mSpec->turrets.empty() && !mSpec->turrets.front().limited)
        return true;
    const int32_t factionId = person->getFactionId();
    const GovernArea* base = block ? block->getGovernArea() : nullptr;
    if (getOwnerId() == factionId && base && base->getOwnerId() == factionId && !mDynamic)
        return true;
    if (!block)
        return false;
    if (!block->isActive()) {
        return mDynamic && mGame->chooseTurretAimPoint(factionId, block, this, MANNING_SEAT, MANNING_SIGHT_RANGE,
                                                       parameters, task) != Ogre::Vector3::NEGATIVE_UNIT_X;
    }
    if (mGame->chooseTurretTarget(factionId, block, this, MANNING_SEAT, MANNING_SIGHT_RANGE, parameters))
        return true;
    if (orderClass == Person::ATTACK_ORDER_CLASS)
        return false;
    return mGame->chooseTurretAimPoint(factionId, block, this, MANNING_SEAT, MANNING_SIGHT_RANGE, parameters, task) !=
           Ogre::Vector3::NEGATIVE_UNIT_X;
}
