/*
 * A small HTTP server on the loopback interface that records requests and plays back queued
 * answers. One thread accepts connections and gives each its own thread, which reads a single
 * request, records it, takes the next answer, waits out its delay, replies and closes. The mutex
 * guards the script, the recorded requests and the stop flag, and the condition variable announces
 * both new requests and the stop.
 */
#include "tests/support/HttpStub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace TestSupport {

namespace {

const int POLL_MS = 20;
// A request that takes longer to arrive is dropped.
const int READ_LIMIT_MS = 5000;

int bindLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

std::string reasonText(int status) { return status < 400 ? "OK" : "Error"; }

void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the client into an error return instead of a SIGPIPE that would end the test
        // process.
        ssize_t count = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += size_t(count);
    }
}

}  // namespace

HttpStub::HttpStub() {
    mListener = bindLoopback(mPort);
    if (mListener >= 0 && listen(mListener, 16) == 0)
        mAcceptor = std::thread(&HttpStub::acceptLoop, this);
}

HttpStub::~HttpStub() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    // The acceptor is joined before the connections, because it is what adds to their list. The
    // mutex must be free by now, since the threads being joined still lock it.
    if (mAcceptor.joinable())
        mAcceptor.join();
    for (std::thread& connection : mConnections)
        connection.join();
    if (mListener >= 0)
        close(mListener);
}

std::string HttpStub::url(const std::string& folder) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + "/" + folder;
}

void HttpStub::script(const Answer& answer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mScript.push_back(answer);
}

void HttpStub::script(int status, const std::string& body) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    script(answer);
}

// Returns a copy, as connection threads may append to the list at any moment.
std::vector<HttpStub::Request> HttpStub::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

bool HttpStub::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRequests.size() >= count; });
}

// Returns true when the full delay has passed and false when the stub is stopping. A negative
// delay waits for the stop alone, so the caller never gets to answer.
bool HttpStub::sleepUnlessStopped(int milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (milliseconds < 0) {
        mChanged.wait(lock, [&] { return mStopping; });
        return false;
    }
    return !mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return mStopping; });
}

void HttpStub::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping)
                return;
        }
        pollfd waiting{mListener, POLLIN, 0};
        // The short poll brings the loop back to the stop flag about every 20 ms even when no
        // client connects.
        if (poll(&waiting, 1, POLL_MS) <= 0)
            continue;
        int connection = accept(mListener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> lock(mMutex);
        mConnections.emplace_back(&HttpStub::serve, this, connection);
    }
}

void HttpStub::serve(int connection) {
    std::string received;
    size_t headerEnd = std::string::npos;
    size_t bodyLength = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_LIMIT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line that ends the header: with the header ending at 60 and a body of
        // 5, the request is complete at 69 bytes. Without a Content-Length the body counts as
        // empty.
        if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + bodyLength)
            break;
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, POLL_MS) <= 0)
            continue;
        char chunk[4096];
        ssize_t count = recv(connection, chunk, sizeof(chunk), 0);
        if (count <= 0)
            break;
        received.append(chunk, size_t(count));
        if (headerEnd == std::string::npos) {
            headerEnd = received.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // Header names are case-insensitive, so the search runs on a lowercase copy. The
                // leading line break makes the name match only at the start of a line.
                const char* field = "\r\ncontent-length:";
                std::string lower = received.substr(0, headerEnd);
                for (char& c : lower)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                size_t at = lower.find(field);
                if (at != std::string::npos)
                    bodyLength = size_t(std::strtoul(lower.c_str() + at + std::strlen(field), nullptr, 10));
                // A client that sends this header may hold its body back until it gets the interim
                // reply.
                if (lower.find("\r\nexpect: 100-continue") != std::string::npos)
                    sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
            }
        }
    }
    // An incomplete request is neither recorded nor uses up a scripted answer.
    if (headerEnd == std::string::npos || received.size() < headerEnd + 4 + bodyLength) {
        close(connection);
        return;
    }
    Request request;
    size_t lineEnd = received.find("\r\n");
    std::string line = received.substr(0, lineEnd);
    size_t firstBlank = line.find(' ');
    size_t secondBlank = line.find(' ', firstBlank + 1);
    request.method = line.substr(0, firstBlank);
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so the target is the 2 characters from 4,
    // "/a".
    request.target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    request.body = received.substr(headerEnd + 4, bodyLength);
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
        // Answers go out in the order in which requests complete; once the script is empty, the
        // default Answer is used.
        if (!mScript.empty()) {
            answer = mScript.front();
            mScript.pop_front();
        }
    }
    // Waiters are woken before the delay, so a test can see a request whose answer is still held
    // back.
    mChanged.notify_all();
    if (sleepUnlessStopped(answer.never ? -1 : answer.delayMs)) {
        sendAll(connection, "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonText(answer.status) +
                                "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + answer.body);
    }
    close(connection);
}

// The socket is bound to get a port number but never listens, and is closed before the number is
// returned. The result is 0 if no port could be bound.
int closedLoopbackPort() {
    int port = 0;
    int fd = bindLoopback(port);
    if (fd >= 0)
        close(fd);
    return port;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two characters after it is kept as it is: "a%2Fb" becomes "a/b",
        // while "100%" stays unchanged. A plus sign is not turned into a blank.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace TestSupport
