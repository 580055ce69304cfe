#include "app/commands/StartTester.h"

namespace Commands {

void StartTester::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void StartTester::printUsage() {
    print(name + " server_port server_address");
    print("* server_port             0 - 65535");
    print("* server_address          ip or domain name");
}

}  // namespace Commands
