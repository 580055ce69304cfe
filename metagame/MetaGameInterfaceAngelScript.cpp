#include "metagame/MetaGameInterfaceAngelScript.h"

#include "metagame/MetaGameLauncher.h"

// The document channels to the script thread come with the script host;
// until then nothing travels and no script counts as running.

void MetaGameInterfaceAngelScript::createPipes(const std::string&, const std::string&) {}

void MetaGameInterfaceAngelScript::reopen() {}

void MetaGameInterfaceAngelScript::close() {}

void MetaGameInterfaceAngelScript::poll() {}

void MetaGameInterfaceAngelScript::send(const TiXmlDocument&) {}

void MetaGameInterfaceAngelScript::startScript(const std::string& scriptPath,
                                               const std::vector<std::string>& parameters) {
    if (MetaGameLauncher* launcher = getLauncher())
        launcher->start(scriptPath, parameters, nullptr, nullptr);
}

bool MetaGameInterfaceAngelScript::isRunning() { return false; }
