#include "app/commands/ChangeMap.h"

namespace Commands {

void ChangeMap::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void ChangeMap::printUsage() {
    print(name + " map_folder");
    print("* map_folder  e.g. vanilla/maps/map1, vanilla.winter/maps/map4");
}

}  // namespace Commands
