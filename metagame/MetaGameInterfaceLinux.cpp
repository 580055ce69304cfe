#include "metagame/MetaGameInterfaceLinux.h"

void MetaGameInterfaceLinux::createPipes(const std::string& writePath, const std::string& readPath) {
    this->writePath = writePath;
    this->readPath = readPath;
}

void MetaGameInterfaceLinux::reopen() {}

void MetaGameInterfaceLinux::close() {}
