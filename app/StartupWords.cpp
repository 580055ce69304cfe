/*
 * Turns start-up words into settings: the MTU limit, the metagame's pipe paths and the server
 * address. The address steps work on the argument list itself. appendConnectWords rewrites a
 * "+connect host:port" pair as two address words, and checkServerAddressWords takes such words out
 * again when they do not hold, so it covers a "+connect" address only if it runs second.
 */
#include "app/StartupWords.h"

#include "app/Networking.h"
#include "core/Arguments.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <OgreString.h>
#include <OgreStringVector.h>

#include <tinyxml.h>

#include <cstdint>

namespace {

const int DEFAULT_MTU_LIMIT = 1350;
// What "max_mtu=" gives when its value is not a number.
const int FALLBACK_MTU_LIMIT = 576;

const char* const DEFAULT_PIPE_IN = "/tmp/zkt_server_in";
const char* const DEFAULT_PIPE_OUT = "/tmp/zkt_server_out";

}  // namespace

const char* const DEFAULT_METAGAME_FILE = "metagame.xml";

void applyMtuLimitWord(const std::vector<std::string>& arguments) {
    std::string text;
    if (findArgumentValue(arguments, "max_mtu=", text)) {
        int limit = TextConverter::parseInt(text, FALLBACK_MTU_LIMIT);
        log("max_mtu: " + std::to_string(limit));
        networkMtuLimit = limit;
    } else {
        networkMtuLimit = DEFAULT_MTU_LIMIT;
    }
}

void readMetaGamePipePaths(const std::vector<std::string>& arguments, std::string& readPath, std::string& writePath) {
    std::string fileName = DEFAULT_METAGAME_FILE;
    // These defaults stand when the file does not load or has no interface element.
    readPath = DEFAULT_PIPE_IN;
    writePath = DEFAULT_PIPE_OUT;
    findArgumentValue(arguments, "metagame=", fileName);
    TiXmlDocument metagame;
    const TiXmlElement* root = loadDocument(metagame, fileName) ? metagame.FirstChildElement("metagame") : nullptr;
    if (const TiXmlElement* interface = root ? root->FirstChildElement("interface") : nullptr) {
        // An interface element replaces both defaults, so one that names a single pipe leads to
        // anonymous pipes, not to the other default.
        readPath = getAttribute(interface, "in");
        writePath = getAttribute(interface, "out");
    }
    log("using metagame: in=" + readPath + ", out=" + writePath);
    if (!readPath.empty() && !writePath.empty()) {
        log("-- using named pipes");
    } else {
        log("-- using anonymous pipes");
        readPath.clear();
        writePath.clear();
    }
}

void appendConnectWords(std::vector<std::string>& arguments) {
    int32_t index = -1;
    // The search comes first because it sets the index; a "+connect" at the end of the list has no
    // host word to read.
    if (!findArgument(arguments, "+connect", &index) || static_cast<size_t>(index) + 1 >= arguments.size())
        return;
    // A second ":" stays in the port part, which then fails the port check.
    Ogre::StringVector parts = Ogre::StringUtil::split(arguments[index + 1], ":", 1);
    // "host:1234" gives two parts; a word without ":" gives one and adds nothing.
    if (parts.size() != 2)
        return;
    Ogre::StringUtil::trim(parts[0]);
    Ogre::StringUtil::trim(parts[1]);
    arguments.push_back("server_address=" + parts[0]);
    arguments.push_back("server_port=" + parts[1]);
}

void checkServerAddressWords(std::vector<std::string>& arguments) {
    std::string address;
    std::string portText;
    if (!findArgumentValue(arguments, "server_address=", address) ||
        !findArgumentValue(arguments, "server_port=", portText))
        return;
    int port = TextConverter::parseInt(portText, 0);
    // The port is tested first, so a bad one costs no host lookup.
    if (!isValidPort(port) || !resolveHostAddress(address)) {
        removeArgument(arguments, "server_address=");
        removeArgument(arguments, "server_port=");
    }
}
