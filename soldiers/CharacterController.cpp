#include "soldiers/CharacterController.h"

// The request decoder comes with the soldier's controls; until then a
// replayed stream moves nobody.
void CharacterController::decode(std::istream& in) { (void)in; }
