#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TiXmlDocument;

// Writes profile files on a thread of its own, so that a player's leave does
// not hold the battle while the disk syncs: the newest document of a path
// replaces one still waiting, and the manager's reads and writes of a path
// see what waits for it first.
class ProfileWriter {
public:
    // Documents that may wait at once: a writer further behind makes the
    // next one wait for room.
    static constexpr size_t WAITING_LIMIT = 256;

    ProfileWriter() = default;
    // Writes what waits, then stops.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    // Queues the document for the path; the failure line is logged when it
    // cannot be written.
    void write(const std::string& path, std::unique_ptr<TiXmlDocument> document, std::string failureLine);
    // The document waiting for the path or being written to it, if any.
    std::shared_ptr<const TiXmlDocument> waiting(const std::string& path) const;
    // Drops what waits for the path and waits for a write of it under way:
    // the caller writes or removes it itself next.
    void settle(const std::string& path);
    // Waits until everything queued is written.
    void flush();

private:
    struct Job {
        std::shared_ptr<const TiXmlDocument> document;
        std::string failureLine;
        uint64_t order = 0;
    };
    void run();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Job> queued;
    // The path being written, empty while none is.
    std::string writingPath;
    std::shared_ptr<const TiXmlDocument> writingDocument;
    uint64_t nextOrder = 0;
    bool stopping = false;
    std::thread thread;
};
