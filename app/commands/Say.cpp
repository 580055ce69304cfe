/*
 * Stores the arguments it is given; the usage text describes a comment that may contain spaces.
 */
#include "app/commands/Say.h"

namespace Commands {

void Say::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void Say::printUsage() {
    print(name + " comment with space is ok");
    print("* comment  text to say, e.g. Hello World!");
}

}  // namespace Commands
