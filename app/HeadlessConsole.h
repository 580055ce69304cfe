#pragma once

#include "app/Console.h"
#include "core/Semaphore.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class Application;

// The server's console: a reader thread takes operator lines from standard
// input behind a ">" prompt, expands their aliases and hands the commands one
// at a time to the main thread, which runs them in its fixed steps.
class HeadlessConsole : public Console {
public:
    // Longer lines are skipped rather than buffered without end.
    static const size_t MAX_LINE_LENGTH = 65536;

    // Reads from the given descriptor; standard input by default.
    explicit HeadlessConsole(int inputDescriptor = 0);
    ~HeadlessConsole() override;

    // Prints the banner and starts the reader, held until a game is active.
    void start(Application* application);

    void poll(float dt) override;
    void print(const std::string& text) override;
    void setMode(int mode) override;

    Application* getApplication() const { return application; }
    bool isLinePending() const { return linePending.load(std::memory_order_acquire); }
    int getMode() const { return mode.load(); }
    void postSemaphore();

private:
    void readerThread();
    // The first command: "init", or what the command line puts in its place.
    std::string firstLine() const;
    // False at the end of input, on a read error or when the console stops.
    bool readInputLine(std::string& line);
    bool waitForInput();
    // False when the console stops while waiting.
    bool handOver(const std::string& command);
    void waitSemaphore();
    void write(const std::string& text);

    Application* application = nullptr;
    std::atomic<bool> running{true};
    std::thread reader;
    Semaphore semaphore;
    std::string pendingLine;
    std::atomic<bool> linePending{false};
    std::atomic<int> mode{HELD};

    std::atomic<bool> stopping{false};
    bool firstLineDue = true;
    int inputDescriptor;
    int wakePipe[2] = {-1, -1};
    std::string inputBuffer;
    bool discardingLine = false;
};
