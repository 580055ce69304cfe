#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// A small HTTP server on 127.0.0.1 and a port of the system's choosing. It
// records every request and answers them in arrival order with the scripted
// answers, then with the default answer (200, empty body).
class HttpStub {
public:
    struct Request {
        std::string method;
        // The path and query, as sent.
        std::string target;
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body;
        // Milliseconds before the answer goes out.
        int delayMs = 0;
        // Keeps the connection open without answering until the stub goes.
        bool never = false;
    };

    HttpStub();
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    int port() const { return mPort; }
    // "http://127.0.0.1:<port>/" followed by the folder.
    std::string url(const std::string& folder = std::string()) const;
    void script(const Answer& answer);
    void script(int status, const std::string& body);
    std::vector<Request> requests() const;
    // True when that many requests came within the time.
    bool waitForRequests(size_t count, int timeoutMs) const;

private:
    void acceptLoop();
    void serve(int connection);
    // False when the stub stops first.
    bool sleepUnlessStopped(int milliseconds);

    int mListener = -1;
    int mPort = 0;
    bool mStopping = false;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::deque<Answer> mScript;
    std::vector<Request> mRequests;
    std::vector<std::thread> mConnections;
    std::thread mAcceptor;
};

// A loopback port on which nothing listens (a connection is refused).
int closedLoopbackPort();

// A request body or query with its %XX escapes decoded.
std::string percentDecoded(const std::string& text);

}  // namespace TestSupport
