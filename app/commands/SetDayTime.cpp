#include "app/commands/SetDayTime.h"

#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

namespace Commands {

void SetDayTime::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    control->setDayAngle(TextConverter::parseReal(arguments[1]));
}

void SetDayTime::printUsage() {
    print(name + " phase");
    print("* phase   in range of [0, 6.283185307179586476925286766559]");
}

}  // namespace Commands
