/*
 * Checks the semaphore's counting, its blocking and its results before creation and after
 * destruction. Two tests let a second thread wait while the main thread sleeps briefly, posts and
 * joins. The join comes before the result is read, so the plain integer needs no lock.
 */
#include "core/Log.h"
#include "core/Semaphore.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

// An empty handler is needed because SIGUSR1 would otherwise end the whole process.
void ignoreSignal(int) {}

}  // namespace

TEST(Semaphore, CountsPostsAndWakesTheWaiter) {
    Semaphore semaphore;
    semaphore.create();
    // Posts made before anyone waits must be kept: two of them let the two waits below return at
    // once.
    EXPECT_EQ(0, semaphore.post());
    EXPECT_EQ(0, semaphore.post());
    EXPECT_EQ(0, semaphore.wait());
    EXPECT_EQ(0, semaphore.wait());

    std::atomic<bool> woken{false};
    // -2 is neither the 0 of success nor the -1 of failure, so it shows a wait that never stored
    // its result.
    int32_t result = -2;
    std::thread waiter([&]() {
        result = semaphore.wait();
        woken = true;
    });
    // Gives a wrongly returning wait the chance to show; a correct one stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(woken);
    semaphore.post();
    waiter.join();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(woken);
}

TEST(Semaphore, WaitSurvivesASignal) {
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: sem_wait sees EINTR
    sigaction(SIGUSR1, &action, &previous);

    Semaphore semaphore;
    semaphore.create();
    int32_t result = -2;
    std::thread waiter([&]() { result = semaphore.wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The signal goes to the waiting thread itself. The pause before it lets the wait begin, and
    // the one after it lets the interruption happen before the post.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    semaphore.post();
    waiter.join();
    EXPECT_EQ(0, result);
    // The handler belongs to the whole process, so the former one is put back for later tests.
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(Semaphore, WithoutSemaphoreCallsFailAndCreateLogsWhenVerbose) {
    TestSupport::LogCapture capture;
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.isCreated());
    EXPECT_EQ(-1, semaphore.post());
    EXPECT_EQ(-1, semaphore.wait());

    setVerbose(false);
    semaphore.create();
    EXPECT_TRUE(capture.lines().empty());
    setVerbose(true);
    semaphore.create();
    setVerbose(false);
    // The single line comes from the second create; the first ran with verbose off.
    EXPECT_EQ((std::vector<std::string>{"sem init result 0"}), capture.lines());
    semaphore.destroy();
    EXPECT_FALSE(semaphore.isCreated());
    // Destroying again when nothing is left must be accepted quietly.
    semaphore.destroy();
}
