#include "app/commands/MetagameSelfStart.h"

#include "app/Application.h"
#include "app/Packages.h"
#include "app/commands/GameControl.h"
#include "core/Log.h"

namespace Commands {

void MetagameSelfStart::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    const std::string scriptName = arguments.size() > 1 ? arguments[1] : "start_invasion.as";
    const std::string packagePath = arguments.size() > 2 ? arguments[2] : "media/packages/vanilla";
    if (!isContainedPath(scriptName) || !isContainedPath(packagePath)) {
        print(name + " cancelled, script and package must lie inside the content folders");
        return;
    }
    std::vector<std::string> parameters;
    if (arguments.size() > 3)
        parameters.assign(arguments.begin() + 3, arguments.end());
    std::vector<uint64_t> contentIds;
    const std::string resolvedPath = resolvePackagePath(packagePath, contentIds);
    log("package path=" + resolvedPath);
    if (resolvedPath.empty()) {
        print("package " + packagePath + " not found");
        return;
    }
    print("starting script " + scriptName);
    control->launchMetagame(Application::GAME_KIND_CAMPAIGN, parameters, scriptName, resolvedPath);
}

void MetagameSelfStart::printUsage() {
    print(name + " script_filename path_to_package");
    print("* script_filename  script to start, located in path_to_package/scripts/, by default start_invasion.as");
    print("* path_to_package  path to package where the script is, by default media/packages/vanilla");
}

}  // namespace Commands
