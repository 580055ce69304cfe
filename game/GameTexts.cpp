/*
 * Fills the table of translated texts from XML files, turns keys into texts, and puts commander
 * messages and player chat into the chat log. One file can pull in others, so loading recurses
 * from readTranslation back into loadTexts, with a depth counter and a set of files read as shared
 * state. A key without a text comes back as itself, so a lookup needs no failure path. Commander
 * messages pass their filters and then enter the log through the same method as player lines,
 * which tells the two apart by machine id.
 */
#include "game/Game.h"

#include "app/ChatLog.h"
#include "app/Packages.h"
#include "app/Settings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/TextHelpers.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
const char* const COMMANDER_SENDER = "Commander";
// The HUD's message class of commander messages, and the cue it plays.
const int32_t COMMANDER_MESSAGE_CLASS = 2;
const int32_t COMMANDER_MESSAGE_SOUND = 50;

// Indexed by machine id modulo 12 in getChatColour, so the number of entries and that 12 must
// change together.
const Ogre::ColourValue CHAT_PALETTE[12] = {
    Ogre::ColourValue(0.68f, 0.85f, 0.0f),    Ogre::ColourValue(0.0f, 0.85f, 0.68f),
    Ogre::ColourValue(0.595f, 0.476f, 0.0f),  Ogre::ColourValue(0.0f, 0.476f, 0.595f),
    Ogre::ColourValue(0.85f, 0.0f, 0.0f),     Ogre::ColourValue(0.0f, 0.0f, 0.85f),
    Ogre::ColourValue(0.255f, 0.255f, 0.255f), Ogre::ColourValue(0.595f, 0.0f, 0.595f),
    Ogre::ColourValue(0.0f, 0.0f, 0.595f),    Ogre::ColourValue(0.595f, 0.0f, 0.0f),
    Ogre::ColourValue(0.85f, 0.85f, 0.0f),    Ogre::ColourValue(0.85f, 0.0f, 0.85f)};
// The grey 0.15 scaled by 0.85, for machine ids below 0.
const Ogre::ColourValue CHAT_GREY(0.1275f, 0.1275f, 0.1275f);

// A cut text ends in whole characters: the start of a character of several
// bytes goes when the cut took some of its bytes.
void dropSplitCharacter(std::string& text) {
    size_t start = text.size();
    // Steps back over continuation bytes (10xxxxxx) to the lead byte. For a three-byte character
    // E2 82 AC cut after 82, the loop stops behind E2; two of the three bytes are there, so both
    // go.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    if (lead < 0xC0)
        return;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() - (start - 1) < length)
        text.resize(start - 1);
}

// Player text goes to the log, the console and other clients: keep line ends,
// drop every other control character, and cap the length.
std::string cleanChatText(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(std::min(text.size(), ChatLog::MAX_TEXT_LENGTH));
    for (char c : text) {
        // The test needs the unsigned value: where char is signed, the bytes of multi-byte
        // characters are negative and would be dropped as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F)
            continue;
        // Tested after the filter and before the push, so a text of exactly the maximum length,
        // counted in bytes, passes whole, and dropped characters don't count.
        if (cleaned.size() >= ChatLog::MAX_TEXT_LENGTH) {
            dropSplitCharacter(cleaned);
            break;
        }
        cleaned.push_back(c);
    }
    return cleaned;
}
}  // namespace

void Game::loadTexts(const std::string& path) {
    // Files name further files; each is read once per outermost call, so
    // files that name each other in a cycle end.
    if (textFileDepth == 0)
        textFilesRead.clear();
    ++textFileDepth;
    loadTextFile(path);
    --textFileDepth;
}

void Game::loadTextFile(const std::string& path) {
    if (path.empty()) {
        log("WARNING, loading texts but path is empty");
        return;
    }
    // The identity of a file for the cycle guard: its resolved path when it
    // exists, else the path as written.
    std::string identity = resolvedPath(path);
    if (identity.empty())
        identity = path;
    // The file is marked before it is parsed, so one that names itself is refused on the inner
    // call. It stays marked when parsing fails.
    if (!textFilesRead.insert(identity).second) {
        log("WARNING, translation file already read, skipped: " + path);
        return;
    }
    log("loading texts in " + path);
    TiXmlDocument document;
    if (!loadDocument(document, path))
        return;
    if (const TiXmlElement* translations = document.FirstChildElement("translations")) {
        for (const TiXmlElement* translation = translations->FirstChildElement("translation"); translation;
             translation = translation->NextSiblingElement("translation"))
            readTranslation(translation);
    } else if (const TiXmlElement* translation = document.FirstChildElement("translation")) {
        readTranslation(translation);
    }
}

void Game::readTranslation(const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    if (!file.empty())
        loadTexts(findResourcePath(file, ContentTables::getSessionResourceGroup()));
    readTextTable(element, "text", texts);
}

std::string Game::getText(const std::string& key, bool warn) {
    if (key.empty())
        return key;
    const std::string& text = texts.getRandom(key);
    if (!text.empty())
        return text;
    if (warn)
        logVerbose("WARNING, translation not found, e.g.: <text key=\"" + key + "\"/>");
    return key;
}

// When the attribute is missing, text and rawKey keep what the caller put there, so a default can
// be set beforehand. rawKey may be null; otherwise it receives the untranslated value.
void Game::readTranslatedText(const TiXmlElement* element, const std::string& name, std::string& text,
                              std::string* rawKey) {
    std::string value;
    if (!queryStringAttribute(element, name, value))
        return;
    if (rawKey)
        *rawKey = value;
    text = getText(value, true);
}

void Game::addCommanderMessage(const std::string& text, const Ogre::ColourValue& colour, float value,
                               float strength) {
    if (text.empty())
        return;
    // A strong message has a low weakness: strength 0.75 gives 0.25, which passes when the
    // notification setting is at least 0.25. Failing here drops the message altogether; failing
    // commanderMessageLevel below keeps it off the HUD alone.
    const float weakness = 1.0f - strength;
    if (settings && weakness > settings->commanderNotifications())
        return;
    // A timer at 0 or above suppresses messages, so its idle value must be negative.
    if (messageSuppressionTimer >= 0.0f)
        return;
    if (hud && weakness <= commanderMessageLevel &&
        (!settings || settings->isMessageClassEnabled(COMMANDER_MESSAGE_CLASS))) {
        if (hud->addMessage(text, value, COMMANDER_MESSAGE_CLASS, colour) && auralManager)
            auralManager->playSound(COMMANDER_MESSAGE_SOUND, 0.1f, -1.0f);
    }
    // Machine id -1 makes this a commander line. It is logged also when the HUD filters kept the
    // message off the screen.
    addChatLine(-1, text, 1);
}

// Ids outside the user slots get the commander's name, with the text as given; an id inside them
// needs an active user, or the line is dropped. Player text is cleaned here, so callers can pass
// it raw.
void Game::addChatLine(int32_t machineId, const std::string& text, int32_t value) {
    if (!chatLog)
        return;
    ChatLogEntry entry;
    entry.text = text;
    entry.channel = value;
    if (machineId < 0 || size_t(machineId) >= userCharacters.size()) {
        entry.sender = COMMANDER_SENDER;
        entry.from_player = false;
    } else {
        if (size_t(machineId) >= userInitData.size() || !userInitData[size_t(machineId)].isActive())
            return;
        const UserInitData& user = userInitData[size_t(machineId)];
        entry.sender = user.name;
        entry.text = cleanChatText(text);
        entry.from_player = true;
        entry.colour = getChatColour(machineId, true);
        entry.faction_id = user.faction_id;
    }
    chatLog->add(entry);
    if (hud)
        hud->chatLogChanged();
}

Ogre::ColourValue Game::getChatColour(int32_t machineId, bool useUserColour) const {
    if (useUserColour && machineId >= 0 && size_t(machineId) < userCharacters.size() &&
        size_t(machineId) < userInitData.size()) {
        const UserInitData& user = userInitData[size_t(machineId)];
        if (user.isActive() && user.color.a >= 0.5f)
            return user.color;
    }
    // Ids 12 apart share a colour: 1 and 13 both take entry 1. The remainder keeps the sign of the
    // id, so -1 gives -1 and with it the grey, not a negative index.
    const int32_t remainder = machineId % 12;
    return remainder < 0 ? CHAT_GREY : CHAT_PALETTE[remainder];
}
