/*
 * Saves XML documents on a background thread, one at a time, in the order their paths were first
 * queued. Callers add or replace a job under the mutex; the worker moves the oldest job into the
 * writing fields, saves it with the mutex released, then clears them. One condition variable
 * announces every change of this state, so each waiter rechecks its own predicate.
 */
#include "progression/ProfileWriter.h"

#include "core/Log.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <algorithm>

ProfileWriter::~ProfileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void ProfileWriter::write(const std::string& path, std::unique_ptr<TiXmlDocument> document, std::string failureLine) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!thread.joinable())
        thread = std::thread([this] { run(); });
    // Replacing a job already queued adds no entry, so it goes ahead even when the queue is full.
    changed.wait(lock, [&] { return queued.size() < WAITING_LIMIT || queued.count(path) != 0; });
    Job& job = queued[path];
    job.document = std::shared_ptr<const TiXmlDocument>(std::move(document));
    job.failureLine = std::move(failureLine);
    // A replaced document keeps its place: the files are written in the
    // order they were first asked for.
    if (job.order == 0)
        job.order = ++nextOrder;
    changed.notify_all();
}

std::shared_ptr<const TiXmlDocument> ProfileWriter::waiting(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = queued.find(path);
    if (found != queued.end())
        return found->second.document;
    return path == writingPath ? writingDocument : nullptr;
}

void ProfileWriter::settle(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    // Erasing comes before the wait, or the worker could pick the job up meanwhile.
    queued.erase(path);
    changed.notify_all();
    changed.wait(lock, [&] { return writingPath != path; });
}

void ProfileWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return queued.empty() && writingPath.empty(); });
}

void ProfileWriter::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return stopping || !queued.empty(); });
        // Stopping alone does not end the loop: jobs still queued are written first.
        if (queued.empty())
            return;
        auto first = std::min_element(queued.begin(), queued.end(),
                                      [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        writingPath = first->first;
        writingDocument = first->second.document;
        const std::string failureLine = std::move(first->second.failureLine);
        queued.erase(first);
        changed.notify_all();
        lock.unlock();
        // Reading the writing fields unlocked works because only this thread changes them.
        const bool written = saveDocumentReplacing(*writingDocument, writingPath);
        if (!written)
            log(failureLine);
        lock.lock();
        writingPath.clear();
        writingDocument.reset();
        changed.notify_all();
    }
}
