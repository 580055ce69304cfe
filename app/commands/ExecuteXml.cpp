#include "app/commands/ExecuteXml.h"

namespace Commands {

void ExecuteXml::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ExecuteXml::printUsage() {
    print(name + " filename");
    print("* filename     command xml filename");
}

}  // namespace Commands
