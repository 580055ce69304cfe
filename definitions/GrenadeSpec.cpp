#include "definitions/GrenadeSpec.h"

GrenadeSpec::GrenadeSpec() {
    slot = 1;
    // Grenades lie as they fall and are smaller than the common item; the
    // visible height keeps the common default.
    dropParameters.groundAlign = false;
    dropParameters.radius = 0.15f;
}
