#pragma once

#include "app/Application.h"
#include "core/Log.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "metagame/MetaGameCommandHandler.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/ScriptedMetaGame.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A bare application with a recording console and a scripted metagame link,
// and a game on it with a number of empty factions. Verbose logging is
// switched off again at the end.
struct MetaGameStage {
    explicit MetaGameStage(int32_t factionCount = 0) : factions(factionCount) {
        auto recording = std::make_unique<RecordingConsole>();
        console = recording.get();
        application.setConsole(std::move(recording));
        application.setMetaGameInterface(std::move(ownedLink));
        link.setApplication(&application);
        link.setGame(&game);
        for (int32_t index = 0; index < factionCount; ++index)
            GameTestAccess::factions(game)[index] = &factions[index];
    }
    ~MetaGameStage() {
        // The application tells the link of the quit after the game is gone.
        link.setGame(nullptr);
        GameTestAccess::factions(game).clear();
        setVerbose(false);
    }
    MetaGameStage(const MetaGameStage&) = delete;
    MetaGameStage& operator=(const MetaGameStage&) = delete;

    // Runs one command document through a handler of the game: the console
    // lines it wrote.
    std::vector<std::string> runCommand(const std::string& text) {
        console->lines.clear();
        TiXmlDocument document;
        document.Parse(text.c_str());
        const TiXmlElement* root = document.RootElement();
        if (!root) {
            ADD_FAILURE() << "not a command: " << text;
            return {};
        }
        MetaGameCommandHandler handler;
        handler.setGame(&game);
        handler.handleCommand(*root);
        return console->lines;
    }

    LogCapture capture;
    Application application;
    RecordingConsole* console = nullptr;
    std::vector<Faction> factions;
    Game game{&application};
    std::unique_ptr<ScriptedMetaGame> ownedLink = std::make_unique<ScriptedMetaGame>();
    ScriptedMetaGame& link = *ownedLink;
};

// Events the link sends and the tests count.
inline const char* const DUMMY = "<dummy_event />";
inline const char* const PAUSE = "<pause_event state=\"0\" />";

}  // namespace TestSupport
