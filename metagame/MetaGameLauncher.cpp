#include "metagame/MetaGameLauncher.h"

// The script thread and the interpreter's starter come with the transports;
// until then a launch starts nothing and reports success.
MetaGameLauncher* MetaGameLauncher::create(const std::string& kind) {
    (void)kind;
    return new MetaGameLauncher();
}

int MetaGameLauncher::start(const std::string&, const std::vector<std::string>&, Channel<TiXmlDocument>*,
                            Channel<TiXmlDocument>*) {
    return 0;
}
