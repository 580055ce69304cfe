#include "definitions/GrenadeSpec.h"

#include "core/StringUtil.h"

GrenadeSpec::GrenadeSpec() {
    slot = 1;
    // Grenades lie as they fall and are smaller than the common item; the
    // visible height keeps the common default.
    dropParameters.groundAlign = false;
    dropParameters.radius = 0.15f;
}

// The projectile's life decides where it lands: one value to share.
void GrenadeSpec::appendContentText(std::string& listing) const {
    appendListingNumber(listing, projectile.time_to_live);
}
