#include "app/commands/ReinitComms.h"

#include "app/commands/GameControl.h"

namespace Commands {

void ReinitComms::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    print("Reiniting comms");
    control->reopenMetagame();
    print("Comms reinited");
}

void ReinitComms::printUsage() {
    print(name);
}

}  // namespace Commands
