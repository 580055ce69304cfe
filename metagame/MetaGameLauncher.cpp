/*
 * Picks the launcher by exact match: "php" gives the pipes one, everything else the in-process
 * script.
 */
#include "metagame/MetaGameLauncher.h"

#include "metagame/MetaGameLauncherAngelScript.h"
#include "metagame/MetaGameLauncherPipes.h"

MetaGameLauncher* MetaGameLauncher::create(const std::string& kind) {
    if (kind == "php")
        return new MetaGameLauncherPipes();
    return new MetaGameLauncherAngelScript();
}
