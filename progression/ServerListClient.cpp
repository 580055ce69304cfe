/*
 * Talks to the server list service over HTTP: it registers a server, updates its entry, fetches
 * lists or single servers, and withdraws the entry at the end. The request methods store their
 * arguments and a type under the mutex and post the semaphore; the worker wakes, copies them and
 * runs the matching handler without holding the lock during the transfer. Fetched servers land in
 * mEntries, which the listener reads when it is called. Registration and listing share one mirror
 * index, so a step taken by either moves both.
 */
#include "progression/ServerListClient.h"

#include "app/HttpRequest.h"
#include "core/Digest.h"
#include "core/Log.h"
#include "progression/ServerInfo.h"

#include <OgreString.h>

#include <tinyxml.h>

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

ServerListClient::ServerListClient(const OnlineServiceAddresses& addresses)
    : mMirrors(addresses.serverListMirrors),
      mSecureBase(addresses.serverListSecureBase),
      mConstant(addresses.serverListConstant) {}

ServerListClient::~ServerListClient() {
    // The worker ends before the withdrawal, because both write their replies into mReply.
    stopServiceWorker(mMutex, mRunning, mSemaphore, mThread);
    if (isRegistered())
        removeServer();
}

void ServerListClient::start() {
    logVerbose("mutex init result 0");
    // The semaphore must exist before the thread starts, since run() waits on it at once.
    mSemaphore.create();
    mThread = std::thread(&ServerListClient::run, this);
    logVerbose("thread create result 0");
}

std::string ServerListClient::mirrorAtIndex() const {
    // An index past the end, as with an empty mirror list, gives an empty base.
    return mMirrorIndex < mMirrors.size() ? mMirrors[mMirrorIndex] : std::string();
}

std::string ServerListClient::currentMirror() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mirrorAtIndex();
}

size_t ServerListClient::getMirrorIndex() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMirrorIndex;
}

bool ServerListClient::nextMirror() {
    std::lock_guard<std::mutex> lock(mMutex);
    // With three mirrors the index goes 0, 1, 2, and the next call puts it back to 0 and returns
    // false. With one mirror or none it stays 0 and every call returns false, which ends a
    // caller's retry loop.
    if (mMirrorIndex + 1 < mMirrors.size()) {
        ++mMirrorIndex;
        return true;
    }
    mMirrorIndex = 0;
    return false;
}

bool ServerListClient::httpGet(HttpRequest& request, const std::string& base, const std::string& path) {
    // Only the logged text has the realm digest and the key masked; the request itself carries
    // them.
    logVerbose("server list, process, url " + maskQueryValues(base + path, {"realm_digest", "key"}));
    return request.perform(base, path, mReply);
}

void ServerListClient::addServer(int32_t port, const std::string& name, const ServerInfo& info) {
    for (;;) {
        log("Add server in server list");
        std::string base = info.realmName.empty() ? currentMirror() : mSecureBase;
        // The registration is recorded before the request and taken back if it fails. After a
        // success these three values let updates and the withdrawal reach the same base under the
        // same name and port.
        mRegisteredBase = base;
        mRegisteredPort = port;
        mRegisteredName = name;

        HttpRequest request;
        std::string query;
        request.appendParameter(query, "name", name);
        request.appendParameter(query, "port", std::to_string(port));
        request.appendParameter(query, "map_id", info.mapId);
        request.appendParameter(query, "bot_count", std::to_string(info.botCount));
        request.appendParameter(query, "country", info.country);
        request.appendParameter(query, "version", info.version);
        request.appendParameter(query, "dedicated", boolText(info.dedicated));
        request.appendParameter(query, "comment", info.comment);
        request.appendParameter(query, "url", info.url);
        // A limit that was not set goes out as -1.
        request.appendParameter(query, "max_players", std::to_string(info.maxPlayers));
        request.appendParameter(query, "mode", info.mode);
        request.appendParameter(query, "realm_name", info.realmName);
        request.appendParameter(query, "realm_digest", info.realmDigest);
        // The service recomputes the key from the query it receives, so a
        // changed value is refused.
        std::string key;
        // The digest covers the query exactly as it stands here, with the constant before and
        // after it. A new parameter must therefore be appended above this line, and the key itself
        // stays last.
        sha256Hex(mConstant + query + mConstant, key);
        request.appendParameter(query, "key", key);

        if (httpGet(request, base, "add_server.php" + query)) {
            Ogre::StringUtil::trim(mReply);
            log("Server registration succeeded");
            return;
        }
        log("Server registration failed");
        // Port -1 and an empty name make isRegistered() false, so updates are ignored and the
        // destructor sends no withdrawal.
        mRegisteredPort = -1;
        mRegisteredName.clear();
        // For a realm the base does not change, so this step only counts the attempts: starting at
        // index 0 with three mirrors, the secure base is asked up to three times.
        if (!nextMirror()) {
            log("no more mirrors to try, giving up");
            return;
        }
    }
}

void ServerListClient::requestUpdate(int32_t playerCount, const std::string& playerNames) {
    if (!isRegistered())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequestType = REQUEST_UPDATE;
        mUpdatePlayerCount = playerCount;
        mUpdatePlayerNames = playerNames;
    }
    mSemaphore.post();
}

void ServerListClient::requestServerList(int32_t start, int32_t size, Listener* listener,
                                         const std::string& realmName) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequestType = REQUEST_SERVER_LIST;
        // The mirror is fixed when the request is made. mirrorAtIndex() is used because the mutex
        // is already held here; currentMirror() would lock it a second time.
        mList = ListRequest{start, size, listener, realmName, mirrorAtIndex()};
    }
    mSemaphore.post();
}

void ServerListClient::requestServer(const std::string& address, int32_t port, Listener* listener) {
    logVerbose("get server requested");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequestType = REQUEST_SERVER;
        mServer = ServerRequest{address, port, listener, mirrorAtIndex()};
    }
    logVerbose("signal");
    mSemaphore.post();
}

void ServerListClient::run() {
    for (;;) {
        mSemaphore.wait();
        RequestType type;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // This break leaves the loop and ends the thread; those inside the switch leave only
            // the switch.
            if (!mRunning)
                break;
            type = mRequestType;
        }
        // The lock is released by now, as each handler takes it again to copy its own arguments.
        switch (type) {
        case REQUEST_UPDATE:
            sendUpdate();
            break;
        case REQUEST_SERVER_LIST:
            fetchServerList();
            break;
        case REQUEST_SERVER:
            fetchServer();
            break;
        }
    }
    logVerbose("server list thread stopped");
}

// Sends the latest player count and names to the base that accepted the registration, whatever the
// current mirror is. A failed update is not repeated; the next requestUpdate() brings newer
// values.
void ServerListClient::sendUpdate() {
    int32_t count;
    std::string names;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        count = mUpdatePlayerCount;
        names = mUpdatePlayerNames;
    }
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "name", mRegisteredName);
    request.appendParameter(query, "port", std::to_string(mRegisteredPort));
    request.appendParameter(query, "current_players", std::to_string(count));
    request.appendParameter(query, "player_names", names);
    if (httpGet(request, mRegisteredBase, "update_server.php" + query))
        Ogre::StringUtil::trim(mReply);
}

bool ServerListClient::readReply(const std::string& reply, bool allServers, std::vector<ServerListEntry>& entries,
                                 bool& lastPage) {
    TiXmlDocument document;
    if (!parseReplyDocument(document, reply))
        return false;
    const TiXmlElement* result = document.FirstChildElement("result");
    const TiXmlElement* server = result ? result->FirstChildElement("server") : nullptr;
    if (!server)
        return false;
    // When one server is wanted, the step gives null and the loop ends after the first element.
    for (; server; server = allServers ? server->NextSiblingElement("server") : nullptr) {
        bool last = false;
        entries.push_back(ServerListEntry::readXml(server, last));
        // Each element overwrites the flag, so the final one decides: flags 0, 0, 1 give true. For
        // a single server lastPage is left untouched.
        if (allServers)
            lastPage = last;
    }
    return true;
}

bool ServerListClient::fetchEntries(HttpRequest& request, const std::string& base, const std::string& path,
                                    bool allServers) {
    logVerbose("url = " + base + path);
    bool fetched = httpGet(request, base, path);
    // Emptied even after a failed transfer, so the listener then finds no servers rather than
    // those of an earlier request.
    mEntries.clear();
    mLastPage = false;
    if (fetched) {
        Ogre::StringUtil::trim(mReply);
        logVerbose("received: ");
        logVerbose(mReply);
        bool last = false;
        // A single server's flag goes into a throwaway variable, which leaves mLastPage false.
        if (readReply(mReply, allServers, mEntries, allServers ? mLastPage : last))
            logVerbose("server tag found");
        else if (allServers)
            logVerbose("failed ? server tag not found");
    }
    // Reports the transfer, not the content: a reply without any server still returns true with no
    // entries, and so does not make the caller try another mirror.
    return fetched;
}

void ServerListClient::fetchServerList() {
    ListRequest list;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        list = mList;
    }
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "start", std::to_string(list.start));
    request.appendParameter(query, "size", std::to_string(list.size));
    request.appendParameter(query, "realm_name", list.realmName);
    if (!fetchEntries(request, list.base, "get_server_list.php" + query, true)) {
        logVerbose("failed, curl failed to fetch data with base url " + list.base);
        // The retry is queued as a new request, which picks up the mirror just stepped to. The
        // listener is not told until a transfer succeeds or the mirrors run out. The lock was
        // released above because both calls here take it.
        if (nextMirror()) {
            requestServerList(list.start, list.size, list.listener, list.realmName);
            return;
        }
        logVerbose("no more mirrors to try, giving up");
    }
    if (list.listener)
        list.listener->onServerListDone();
}

// Makes a single attempt on the mirror chosen at request time, with no step to another. The
// listener is told either way and finds an empty list after a failure.
void ServerListClient::fetchServer() {
    logVerbose("getting server");
    ServerRequest server;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        server = mServer;
    }
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "address", server.address);
    request.appendParameter(query, "port", std::to_string(server.port));
    if (!fetchEntries(request, server.base, "get_server.php" + query, false))
        logVerbose("failed, curl failed to fetch data");
    if (server.listener)
        server.listener->onServerListDone();
}

// Runs on the destructor's thread and asks once, at the base that holds the registration. The
// registered fields are left as they are, since the object is about to go.
void ServerListClient::removeServer() {
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "name", mRegisteredName);
    request.appendParameter(query, "port", std::to_string(mRegisteredPort));
    if (httpGet(request, mRegisteredBase, "remove_server.php" + query)) {
        Ogre::StringUtil::trim(mReply);
        log("Server unregistration succeeded");
    } else {
        log("Server unregistration failed");
    }
}
