#include "app/commands/SetDayTime.h"

#include "app/commands/GameControl.h"

#include <cfloat>

namespace Commands {

void SetDayTime::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    // Any phase is taken, also outside the usage range.
    float phase = 0.0f;
    if (!readReal(1, "day phase", -FLT_MAX, FLT_MAX, phase))
        return;
    control->setDayAngle(phase);
}

void SetDayTime::printUsage() {
    print(name + " phase");
    print("* phase   in range of [0, 6.283185307179586476925286766559]");
}

}  // namespace Commands
