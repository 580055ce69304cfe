#pragma once

#include "core/Semaphore.h"
#include "progression/OnlineServices.h"
#include "progression/ServerListEntry.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpRequest;
struct ServerInfo;

// Registers the server in the server list service, keeps its entry current
// and withdraws it on destruction. Registration and withdrawal block the
// calling thread; updates and list requests go to the worker through one
// request slot, so a later request replaces one not yet taken.
class ServerListClient {
public:
    // Told on the worker thread when a server list or server request is over;
    // it reads getEntries and isLastPage during the call.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onServerListDone() = 0;
    };

    explicit ServerListClient(const OnlineServiceAddresses& addresses);
    // Stops the worker, then withdraws the entry when registered.
    ~ServerListClient();
    ServerListClient(const ServerListClient&) = delete;
    ServerListClient& operator=(const ServerListClient&) = delete;

    void start();
    // Tries each mirror in turn (a realm's registration goes to the secure
    // base every time) until one accepts.
    void addServer(int32_t port, const std::string& name, const ServerInfo& info);
    // Ignored while not registered.
    void requestUpdate(int32_t playerCount, const std::string& playerNames);
    void requestServerList(int32_t start, int32_t size, Listener* listener, const std::string& realmName);
    void requestServer(const std::string& address, int32_t port, Listener* listener);

    bool isRegistered() const { return mRegisteredPort >= 0 && !mRegisteredName.empty(); }
    const std::vector<ServerListEntry>& getEntries() const { return mEntries; }
    bool isLastPage() const { return mLastPage; }
    // Steps to the next mirror; at the end goes back to the first and
    // returns false.
    bool nextMirror();
    size_t getMirrorIndex() const;

    // Reads a server list (every server element) or server (the first one)
    // reply into the entries; false when it holds no result with a server.
    static bool readReply(const std::string& reply, bool allServers, std::vector<ServerListEntry>& entries,
                          bool& lastPage);

private:
    enum RequestType { REQUEST_UPDATE = 0, REQUEST_SERVER_LIST = 1, REQUEST_SERVER = 2 };

    void run();
    void sendUpdate();
    void fetchServerList();
    void fetchServer();
    // Asks for servers and reads the reply into the entries, which are
    // emptied whatever the outcome. False when the transfer failed.
    bool fetchEntries(HttpRequest& request, const std::string& base, const std::string& path, bool allServers);
    void removeServer();
    std::string currentMirror() const;
    // The caller holds the mutex.
    std::string mirrorAtIndex() const;
    bool httpGet(HttpRequest& request, const std::string& base, const std::string& path);

    std::string mReply;
    int32_t mRegisteredPort = -1;
    std::string mRegisteredName;
    std::vector<std::string> mMirrors;
    size_t mMirrorIndex = 0;
    std::string mSecureBase;
    std::string mConstant;
    std::string mRegisteredBase;

    bool mRunning = true;
    std::thread mThread;
    mutable std::mutex mMutex;
    Semaphore mSemaphore;

    RequestType mRequestType = REQUEST_UPDATE;
    int32_t mUpdatePlayerCount = -1;
    std::string mUpdatePlayerNames;

    std::vector<ServerListEntry> mEntries;
    struct ListRequest {
        int32_t start = 0;
        int32_t size = 0;
        Listener* listener = nullptr;
        std::string realmName;
        std::string base;
    } mList;
    bool mLastPage = false;

    struct ServerRequest {
        std::string address;
        int32_t port = 0;
        Listener* listener = nullptr;
        std::string base;
    } mServer;
};
