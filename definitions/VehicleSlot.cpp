/*
 * Tells whether a seat holds a person; an empty one does not.
 */
#include "definitions/VehicleSlot.h"

#include "soldiers/Character.h"

bool VehicleSlot::hasPerson() const {
    return occupant && occupant->getPerson();
}
