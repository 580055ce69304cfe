/*
 * Wraps an unnamed POSIX semaphore whose null pointer means that none exists; create comes before
 * post and wait, and no thread may still be waiting when destroy runs.
 */
#include "core/Semaphore.h"

#include "core/Log.h"

#include <cerrno>

Semaphore::~Semaphore() { destroy(); }

void Semaphore::create() {
    // An earlier semaphore is dropped first, so the count starts again at 0.
    destroy();
    mSemaphore = std::make_unique<sem_t>();
    int result = sem_init(mSemaphore.get(), 0, 0);
    logVerbose("sem init result " + std::to_string(result));
}

int32_t Semaphore::post() {
    if (!mSemaphore)
        return -1;
    return sem_post(mSemaphore.get());
}

int32_t Semaphore::wait() {
    if (!mSemaphore)
        return -1;
    int result;
    do {
        result = sem_wait(mSemaphore.get());
    } while (result == -1 && errno == EINTR);
    return result;
}

void Semaphore::destroy() {
    if (!mSemaphore)
        return;
    sem_destroy(mSemaphore.get());
    mSemaphore.reset();
}
