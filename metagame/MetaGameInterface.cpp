#include "metagame/MetaGameInterface.h"

#include "metagame/MetaGameInterfaceAngelScript.h"
#include "metagame/MetaGameInterfaceLinux.h"

MetaGameInterface* MetaGameInterface::create(const std::string& kind) {
    if (kind == "pipes")
        return new MetaGameInterfaceLinux();
    return new MetaGameInterfaceAngelScript();
}
