#include "metagame/MetaGameInterfaceLinux.h"

#include "metagame/MetaGameLauncher.h"

// The pipes themselves come with the pipe transport; until then the paths
// are kept, nothing travels and no metagame counts as connected.

void MetaGameInterfaceLinux::createPipes(const std::string& writePath, const std::string& readPath) {
    this->writePath = writePath;
    this->readPath = readPath;
}

void MetaGameInterfaceLinux::reopen() {}

void MetaGameInterfaceLinux::close() {}

void MetaGameInterfaceLinux::poll() {}

void MetaGameInterfaceLinux::send(const TiXmlDocument&) {}

void MetaGameInterfaceLinux::startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) {
    if (MetaGameLauncher* launcher = getLauncher())
        launcher->start(scriptPath, parameters, nullptr, nullptr);
}

bool MetaGameInterfaceLinux::isRunning() { return false; }
