#include "progression/ProfileServer.h"

namespace ProfileServer {

// The profile service's tasks come with player progression.
void pump(float) {}

}  // namespace ProfileServer
