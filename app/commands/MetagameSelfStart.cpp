/*
 * Stores the arguments it is given; the usage text describes a script file name and a package
 * path, each with its default.
 */
#include "app/commands/MetagameSelfStart.h"

namespace Commands {

void MetagameSelfStart::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void MetagameSelfStart::printUsage() {
    print(name + " script_filename path_to_package");
    print("* script_filename  script to start, located in path_to_package/scripts/, by default start_invasion.as");
    print("* path_to_package  path to package where the script is, by default media/packages/vanilla");
}

}  // namespace Commands
