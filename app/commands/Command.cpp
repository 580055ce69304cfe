/*
 * Holds what the console commands share: their context, their output, the reading of numbers and a
 * path check. A command stores its tokens with setArguments before it calls readInt or readReal,
 * which look a word up by its index in that list. Output goes from the game to its application to
 * the console and is dropped silently when one of them is absent.
 */
#include "app/commands/Command.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Console.h"
#include "core/TextConverter.h"

#include <OgreStringConverter.h>

#include <cfloat>
#include <sstream>

Command::~Command() = default;

void Command::setGame(ApplicationMode* game) { this->game = game; }

void Command::setName(const std::string& name) { this->name = name; }

void Command::setArguments(const std::vector<std::string>& tokens) { arguments = tokens; }

void Command::print(const std::string& text) const {
    Application* application = game ? game->application() : nullptr;
    Console* console = application ? application->console() : nullptr;
    if (console)
        console->print(text);
}

bool Command::readInt(size_t index, const std::string& label, int32_t min, int32_t max, int32_t& out) const {
    // A missing argument is read as an empty word; the reference keeps the resulting temporary
    // alive to the end of the method.
    const std::string& word = index < arguments.size() ? arguments[index] : std::string();
    int32_t value = 0;
    if (!TextConverter::tryParseWholeInt(word, value)) {
        print("Refusing " + label + " " + word + ", not a number");
        return false;
    }
    if (value < min || value > max) {
        print("Refusing " + label + " " + std::to_string(value) + ", allowed " + std::to_string(min) + " to " +
              std::to_string(max));
        return false;
    }
    // Written only after both checks, so a refused word leaves the caller's value alone.
    out = value;
    return true;
}

bool Command::readReal(size_t index, const std::string& label, float min, float max, float& out) const {
    const std::string& word = index < arguments.size() ? arguments[index] : std::string();
    double value = 0.0;
    if (!TextConverter::tryParseWholeReal(word, value)) {
        print("Refusing " + label + " " + word + ", not a number");
        return false;
    }
    // Negated so that NaN, which fails both comparisons, is refused too. The test runs in double,
    // before narrowing could round a value just above max down to it.
    if (!(value >= double(min) && value <= double(max))) {
        print("Refusing " + label + " " + word + ", allowed " + Ogre::StringConverter::toString(min) + " to " +
              Ogre::StringConverter::toString(max));
        return false;
    }
    out = float(value);
    return true;
}

// Splits at "/" and then at "\", so "a/b\..\c" is refused. Only a whole ".." piece counts: "a..b"
// passes, and so does an empty path.
bool isContainedPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return false;
    std::string component;
    std::istringstream parts(path);
    while (std::getline(parts, component, '/')) {
        std::istringstream pieces(component);
        std::string piece;
        while (std::getline(pieces, piece, '\\'))
            if (piece == "..")
                return false;
    }
    return true;
}
