/*
 * Exchanges player profiles with a web service without blocking the main thread. Tasks are queued
 * there, and pump moves one at a time into mCurrent and posts the semaphore. The worker then runs
 * it, and a later pump sees the done flag, tells the listener and deletes the task. Between the
 * post and the done flag the task's request data and the reply text belong to the worker; the
 * queue stays with the main thread and needs no lock. The mutex guards only the running flag.
 */
#include "progression/ProfileServer.h"

#include "app/HttpRequest.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "progression/OnlineServices.h"

#include <OgreString.h>

#include <tinyxml.h>

namespace ProfileServer {

namespace {

// The text as an XML attribute value: the five predefined entities.
std::string attributeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the ampersand of an inserted entity is not escaped again: a&b
    // becomes a&amp;b.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string printedElement(const TiXmlElement* element) {
    if (!element)
        return std::string();
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.Str();
}

}  // namespace

GetProfileTask::GetProfileTask(int32_t playerId, const std::string& hash, const std::string& username,
                               const std::string& digest, const std::string& rid, Listener* listener)
    : playerId(playerId), hash(hash), username(username), digest(digest), rid(rid), listener(listener) {}

void GetProfileTask::complete() {
    if (listener)
        listener->onGetProfileTaskDone(this);
}

void GetProfileTask::readReply(const std::string& reply) {
    // Everything is reset first, so an unreadable reply leaves no verdict or text of an earlier
    // one.
    ok = false;
    issue = ISSUE_NONE;
    profileText.clear();
    personText.clear();
    TiXmlDocument document;
    if (!parseReplyDocument(document, reply))
        return;
    const TiXmlElement* data = document.FirstChildElement("data");
    if (!data)
        return;
    ok = TextConverter::parseInt(getAttribute(data, "ok"), 0) != 0;
    // The issue has meaning only when ok is false: an accepted reply that names none also ends as
    // ISSUE_OTHER.
    issue = getAttribute(data, "issue") == "rid" ? ISSUE_RID : ISSUE_OTHER;
    personText = printedElement(data->FirstChildElement("person"));
    profileText = printedElement(data->FirstChildElement("profile"));
}

void GetProfileTask::run(Client& client) {
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "hash", hash);
    request.appendParameter(query, "username", username);
    request.appendParameter(query, "digest", digest);
    request.appendParameter(query, "rid", rid);
    request.appendParameter(query, "realm", client.getRealm());
    request.appendParameter(query, "realm_digest", client.getRealmDigest());
    if (client.httpRequest(request, "get_profile.php" + query)) {
        std::string& reply = client.replyText();
        Ogre::StringUtil::trim(reply);
        // Digest and rid are credentials and are masked before the reply reaches the log.
        logVerbose(maskAttributeValues(reply, {"digest", "rid"}));
        readReply(reply);
        // Tells only that the transfer worked; the service may still have refused the player,
        // which ok holds.
        success = true;
    } else {
        logVerbose("failed, curl failed to fetch data");
        ok = false;
        success = false;
    }
    // Must stay the last step: once the flag is set, the main thread may complete and delete this
    // task.
    markDone();
}

SetProfileTask::SetProfileTask(const ProfileUploadEntry& entry, Listener* listener)
    : entries(1, entry), listener(listener) {}

void SetProfileTask::complete() {
    if (listener)
        listener->onSetProfileTaskDone(this);
}

void SetProfileTask::merge(const SetProfileTask& other) {
    // The other task's listener is not taken over, so merged tasks should share one. Entries keep
    // their queue order, and two saves of one player both stay, the older first.
    entries.insert(entries.end(), other.entries.begin(), other.entries.end());
}

std::string SetProfileTask::bodyDocument() const {
    std::string body = "<data>";
    for (const ProfileUploadEntry& entry : entries) {
        body += "<player hash='" + attributeText(entry.hash) + "' digest='" + attributeText(entry.digest) +
                "' rid='" + attributeText(entry.rid) + "'>";
        // The two texts are XML already and go in unescaped, so they must be bare elements without
        // a declaration.
        body += entry.personText;
        body += entry.profileText;
        body += "</player>\n";
    }
    body += "</data>";
    return body;
}

void SetProfileTask::run(Client& client) {
    HttpRequest request;
    std::string query;
    request.appendParameter(query, "realm", client.getRealm());
    request.appendParameter(query, "realm_digest", client.getRealmDigest());
    // The whole document is the body, escaped, without a field name.
    std::string body = request.escape(bodyDocument());
    if (client.httpRequest(request, "set_profile.php" + query, &body)) {
        Ogre::StringUtil::trim(client.replyText());
        success = true;
    } else {
        logVerbose("failed, curl failed to send data");
        success = false;
    }
    markDone();
}

Client::Client(const std::string& defaultUrl) : mDefaultUrl(defaultUrl), mUrl(defaultUrl) {}

// Joins the worker before the members it uses, such as the current task and the reply, are
// destroyed.
Client::~Client() { stopServiceWorker(mMutex, mRunning, mSemaphore, mThread); }

void Client::start() {
    // The semaphore must exist before the thread waits on it. Call start once per client:
    // assigning to a thread that is still joinable ends the program.
    mSemaphore.create();
    mThread = std::thread(&Client::run, this);
}

// The worker reads the address and realm without a lock, so set them while no task is running.
void Client::setUrl(const std::string& url) { mUrl = url.empty() ? mDefaultUrl : url; }

void Client::setRealm(const std::string& realm, const std::string& realmDigest) {
    mRealm = realm;
    mRealmDigest = realmDigest;
}

void Client::enqueueGetProfile(const GetProfileTask& task) {
    mQueue.push_back(std::make_unique<GetProfileTask>(task));
}

void Client::enqueueSetProfile(const SetProfileTask& task) {
    mQueue.push_back(std::make_unique<SetProfileTask>(task));
}

void Client::forgetListener(GetProfileTask::Listener* listener) {
    auto forget = [listener](Task* task) {
        // The worker never reads a task's listener: clearing it here is safe
        // while the task runs.
        GetProfileTask* get = dynamic_cast<GetProfileTask*>(task);
        // The cast gives null for a set task and also when there is no current task.
        if (get && get->getListener() == listener)
            get->clearListener();
    };
    forget(mCurrent.get());
    for (const std::unique_ptr<Task>& task : mQueue)
        forget(task.get());
}

void Client::mergeQueuedSetTasks() {
    if (mQueue.size() < 2)
        return;
    // Points to the task itself, not to its place in the queue, so it stays valid while erase
    // shifts the entries.
    SetProfileTask* front = dynamic_cast<SetProfileTask*>(mQueue.front().get());
    if (!front)
        return;
    auto next = mQueue.begin() + 1;
    while (next != mQueue.end()) {
        const SetProfileTask* set = dynamic_cast<const SetProfileTask*>(next->get());
        // Stops at the first get task to keep the order of gets and sets: set, set, get, set
        // becomes one merged set, the get and the last set.
        if (!set)
            break;
        front->merge(*set);
        next = mQueue.erase(next);
    }
}

void Client::pump() {
    if (mCurrent) {
        if (!mCurrent->isDone())
            return;
        // The listener reads its results from the task, so the task is deleted only afterwards. A
        // task the listener queues here can be handed over in this same call.
        mCurrent->complete();
        mCurrent.reset();
    }
    if (mQueue.empty())
        return;
    mergeQueuedSetTasks();
    mCurrent = std::move(mQueue.front());
    mQueue.pop_front();
    // Posted after mCurrent is set, as the worker reads it without a lock once it wakes.
    mSemaphore.post();
}

bool Client::httpRequest(HttpRequest& request, const std::string& path, const std::string* postBody) {
    return request.perform(mUrl, path, mReply, postBody);
}

void Client::run() {
    logVerbose("profile server thread running");
    for (;;) {
        mSemaphore.wait();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Checked before the task, so a stop takes effect even when a task has just been
            // handed over.
            if (!mRunning)
                break;
        }
        if (mCurrent)
            mCurrent->run(*this);
        else
            log("ERROR, profile server processor running but no task defined");
    }
    logVerbose("profile server thread stopped");
}

}  // namespace ProfileServer
