/*
 * Builds match settings from up to four optional arguments and begins a match with them. Values
 * are read in order over preset defaults, then one settings entry is made per faction of the map,
 * and the result goes to the game control. An argument that is refused ends the command before any
 * match is touched.
 */
#include "app/commands/StartGame.h"

#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

#include <OgreStringConverter.h>

#include <cstdint>
#include <string>

namespace Commands {

void StartGame::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    UserInitData user;
    MatchSettings settings;
    // These values hold for arguments left out: "start_game 3 0.8" style input gives 3 bases and
    // accuracy 0.8, and keeps 150 soldiers with vehicles on.
    int32_t initialBases = 0;
    float accuracy = 0.94f;
    settings.max_soldiers = 150;
    settings.vehicles = true;
    // Each argument counts only when all before it are given.
    if (arguments.size() > 1) {
        if (!readInt(1, "initial_areas_faction0", 0, INT32_MAX, initialBases))
            return;
        if (arguments.size() > 2) {
            if (!readReal(2, "ai_accuracy", 0.0f, 1.0f, accuracy))
                return;
            if (arguments.size() > 3) {
                if (!readInt(3, "max_soldiers", 0, MatchSettings::MAX_SOLDIERS_LIMIT, settings.max_soldiers))
                    return;
                if (arguments.size() > 4)
                    settings.vehicles = TextConverter::parseBool(arguments[4]);
            }
        }
    }
    // One entry per faction of the map: the match start stops the program
    // on any other count.
    int32_t factionCount = control->getFactionCount();
    // The accuracy goes to every faction, the base count only to faction 0; the others keep the
    // default of FactionMatchSettings.
    for (int32_t i = 0; i < factionCount; ++i) {
        FactionMatchSettings faction;
        faction.ai_accuracy = accuracy;
        if (i == 0)
            faction.initial_occupied_bases = initialBases;
        settings.factions.push_back(faction);
    }
    print("Starting game, initial_areas_faction0=" + std::to_string(initialBases) +
          ", ai_accuracy=" + Ogre::StringConverter::toString(accuracy) +
          ", max_soldiers=" + std::to_string(settings.max_soldiers) +
          ", vehicles=" + (settings.vehicles ? "true" : "false"));
    // A running network session is kept and only its match restarts. Offline, a match starts with
    // a default user record, no default save, an empty save name and the init commands run.
    if (control->isOnline())
        control->restartMatch(settings);
    else
        control->startMatch(settings, user, false, std::string(), true);
    print("Game started");
}

void StartGame::printUsage() {
    // Usage can be printed without a game control; the upper bound then reads 0.
    int32_t bases = control ? control->getBaseCount() : 0;
    print(name + " initial_areas_faction0 ai_accuracy max_soldiers vehicles");
    print("* initial_areas_faction0  0 - " + std::to_string(bases) + ", 0 means even division");
    print("* ai_accuracy             0.0 - 1.0");
    print("* max_soldiers            0 - any, 0 means no AI");
    print("* vehicles                0 / 1, false / true");
}

}  // namespace Commands
