#pragma once

#include <cstdint>
#include <memory>

#include <semaphore.h>

// A counting semaphore private to the process, starting at 0: the giving side
// posts once per unit of work, the one worker waits once per unit. Starts
// without a semaphore; the owner creates it before starting its worker and
// destroys it after stopping it (the destructor destroys what is left).
class Semaphore {
public:
    Semaphore() = default;
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void create();
    // Safe from any thread. -1 when no semaphore exists.
    int32_t post();
    // Blocks until the count is above 0 and lowers it; a signal does not cut
    // the wait short. 0, or -1 when no semaphore exists.
    int32_t wait();
    void destroy();
    bool isCreated() const { return mSemaphore != nullptr; }

private:
    std::unique_ptr<sem_t> mSemaphore;
};
