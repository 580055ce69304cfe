#pragma once

#include <string>

class Application;
class MetaGameEvents;
class Settings;

// The session's application, metagame link, saves, scripts and console.
class LifecycleFacet {
public:
    // The application that runs the game: its arguments, console, folders
    // and metagame link.
    virtual Application* application() const = 0;
    // None while no metagame link exists.
    virtual MetaGameEvents* getMetaGameInterface() const = 0;
    virtual void executeCommand(const std::string& line) = 0;
    // The folder in which the session's resources hold the script (without
    // the name); empty when they do not hold it.
    virtual std::string findScriptFolder(const std::string& scriptName) const = 0;
    // Resumes a saved battle; a save that cannot be read leaves the game
    // reset, with a warning.
    virtual void loadGame(const std::string& saveName) = 0;
    virtual const std::string& getSaveGameName() const = 0;
    virtual Settings* getSettings() const = 0;

protected:
    ~LifecycleFacet() = default;
};
