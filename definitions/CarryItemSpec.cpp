/*
 * Lists encumbrance, speed and backpack capacity; the order of the appends fixes the order in the
 * listing.
 */
#include "definitions/CarryItemSpec.h"

#include "core/StringUtil.h"

void CarryItemSpec::appendContentText(std::string& listing) const {
    appendListingNumber(listing, getEncumbrance());
    appendListingNumber(listing, modifiers.speed.getValue());
    appendListingNumber(listing, modifiers.backpack_weight_capacity.getValue());
}
