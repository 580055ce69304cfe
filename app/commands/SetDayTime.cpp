#include "app/commands/SetDayTime.h"

namespace Commands {

void SetDayTime::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void SetDayTime::printUsage() {
    print(name + " phase");
    print("* phase   in range of [0, 6.283185307179586476925286766559]");
}

}  // namespace Commands
