#include "items/VehicleController.h"

// The request decoder comes with the vehicle's controls; until then a
// replayed stream steers nothing.
void VehicleController::decode(std::istream& in) { (void)in; }
