#pragma once

#include "core/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpRequest;

// One player's profile to store at the profile service.
struct ProfileUploadEntry {
    ProfileUploadEntry(const std::string& hash, const std::string& username, const std::string& digest,
                       const std::string& rid, const std::string& profileText, const std::string& personText)
        : hash(hash), username(username), digest(digest), rid(rid), profileText(profileText),
          personText(personText) {}

    // The profile file name.
    std::string hash;
    // Not sent.
    std::string username;
    std::string digest;
    std::string rid;
    std::string profileText;
    std::string personText;
};

namespace ProfileServer {

class Client;

// One request to the profile service: queued and completed on the main
// thread, run on the client's worker.
class Task {
public:
    Task() = default;
    // A copy is a fresh task: not done.
    Task(const Task& other) : success(other.success) {}
    Task& operator=(const Task&) = delete;
    virtual ~Task() = default;

    // On the main thread, once the task is done: tells its listener.
    virtual void complete() {}
    // On the worker: performs the request.
    virtual void run(Client& client) { (void)client; }

    bool isDone() const { return done.load(std::memory_order_acquire); }
    // The transfer succeeded.
    bool isSuccess() const { return success; }

protected:
    // The worker's last step of a run.
    void markDone() { done.store(true, std::memory_order_release); }

    bool success = false;

private:
    std::atomic<bool> done{false};
};

// Fetches a joining player's stored person and profile, and the service's
// verdict on the player's credentials.
class GetProfileTask : public Task {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onGetProfileTaskDone(GetProfileTask* task) = 0;
    };

    // 0 no reply document was read; 1 the rid did not match; 2 any other
    // issue, or none named.
    enum Issue { ISSUE_NONE = 0, ISSUE_RID = 1, ISSUE_OTHER = 2 };

    GetProfileTask(int32_t playerId, const std::string& hash, const std::string& username,
                   const std::string& digest, const std::string& rid, Listener* listener);

    void complete() override;
    void run(Client& client) override;
    // Reads a get reply into ok, issue and the two texts.
    void readReply(const std::string& reply);

    int32_t getPlayerId() const { return playerId; }
    const std::string& getHash() const { return hash; }
    const std::string& getUsername() const { return username; }
    const std::string& getDigest() const { return digest; }
    const std::string& getRid() const { return rid; }
    const std::string& getProfileText() const { return profileText; }
    const std::string& getPersonText() const { return personText; }
    bool isOk() const { return ok; }
    int32_t getIssue() const { return issue; }
    Listener* getListener() const { return listener; }
    // The task completes unheard.
    void clearListener() { listener = nullptr; }

private:
    int32_t playerId;
    std::string hash;
    std::string username;
    std::string digest;
    std::string rid;
    Listener* listener;
    std::string profileText;
    std::string personText;
    bool ok = false;
    int32_t issue = ISSUE_NONE;
};

// Stores the persons and profiles of one or more players.
class SetProfileTask : public Task {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onSetProfileTaskDone(SetProfileTask* task) = 0;
    };

    SetProfileTask(const ProfileUploadEntry& entry, Listener* listener);

    void complete() override;
    void run(Client& client) override;
    // The request body before escaping.
    std::string bodyDocument() const;
    // Takes the other task's entries after its own.
    void merge(const SetProfileTask& other);
    const std::vector<ProfileUploadEntry>& getEntries() const { return entries; }

private:
    std::vector<ProfileUploadEntry> entries;
    Listener* listener;
};

// The client of the profile web service. Tasks wait in a queue on the main
// thread; the worker runs one at a time, and the pump tells the listener of
// a finished one on the main thread.
class Client {
public:
    // The address used when none is set; the service's default.
    explicit Client(const std::string& defaultUrl);
    // Stops and joins the worker; tasks not completed are deleted unheard.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void start();
    // Empty selects the default address.
    void setUrl(const std::string& url);
    void setRealm(const std::string& realm, const std::string& realmDigest);
    // Each queues its own copy of the task.
    void enqueueGetProfile(const GetProfileTask& task);
    void enqueueSetProfile(const SetProfileTask& task);
    // The get tasks waiting or running for the listener complete unheard: a
    // listener that goes away before its answers calls this first.
    void forgetListener(GetProfileTask::Listener* listener);
    // On the main thread: completes a finished task and hands the next to
    // the worker.
    void pump();
    // Tasks waiting, not counting the one handed to the worker.
    int32_t queuedTaskCount() const { return int32_t(mQueue.size()); }

    const std::string& getUrl() const { return mUrl; }
    const std::string& getRealm() const { return mRealm; }
    const std::string& getRealmDigest() const { return mRealmDigest; }
    // On the worker: one transfer to the service; the reply text holds the
    // reply of a successful one.
    bool httpRequest(HttpRequest& request, const std::string& path, const std::string* postBody = nullptr);
    std::string& replyText() { return mReply; }

private:
    void run();
    // The set tasks right behind a queued set task join it.
    void mergeQueuedSetTasks();

    std::string mReply;
    std::string mDefaultUrl;
    std::string mUrl;
    bool mRunning = true;
    std::thread mThread;
    std::mutex mMutex;
    Semaphore mSemaphore;
    std::unique_ptr<Task> mCurrent;
    std::deque<std::unique_ptr<Task>> mQueue;
    std::string mRealm;
    std::string mRealmDigest;
};

}  // namespace ProfileServer
