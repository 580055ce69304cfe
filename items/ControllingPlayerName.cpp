#include "items/ControllingPlayerName.h"

std::string getControllingPlayerName(const Character*) {
    return std::string();
}
