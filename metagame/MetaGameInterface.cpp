#include "metagame/MetaGameInterface.h"

#include "app/Application.h"
#include "core/Log.h"

#include "metagame/MetaGameInterfaceAngelScript.h"
#include "metagame/MetaGameInterfaceLinux.h"

MetaGameInterface* MetaGameInterface::create(const std::string& kind) {
    if (kind == "pipes")
        return new MetaGameInterfaceLinux();
    return new MetaGameInterfaceAngelScript();
}

void MetaGameInterface::launch(int gameKind, const std::vector<std::string>& parameters, const std::string& scriptName,
                               const std::string& packagePath) {
    (void)parameters;
    (void)scriptName;
    (void)packagePath;
    if (gameKind >= Application::GAME_KIND_LOBBY && gameKind <= Application::GAME_KIND_CAMPAIGN) {
        log("set game mode: " + std::to_string(gameKind));
        if (mApplication)
            mApplication->setGameKind(gameKind);
    }
}

// The event switches and the event documents come with the metagame events.
void MetaGameInterface::sendChatEvent(const std::string& text, int playerId, int channel) {
    (void)text;
    (void)playerId;
    (void)channel;
}
