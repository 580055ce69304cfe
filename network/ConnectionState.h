#pragma once

#include "network/ConnectionReport.h"

#include <map>
#include <string>

struct _ENetEvent;

namespace Network {

// Logged when ENet has no peer left for a new connection.
extern const char* const NO_FREE_PEER_TEXT;
// Logged for a NAT helper that is not reached.
extern const char* const NAT_HELPER_UNREACHED_TEXT;

class Client;
class Server;

// One phase of setting up a connection: entered, updated every host step
// until it sets done, then left. It may be entered again later.
class State {
public:
    State() = default;
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Logs the text, then "- key: value" per detail in key order.
    virtual void report(const std::string& text, const std::map<std::string, std::string>& details);
    virtual void enter() {}
    virtual void update(float dt) { (void)dt; }
    virtual void exit() {}

    bool isDone() const { return done; }
    void setDone(bool isDone) { done = isDone; }

protected:
    bool done = false;
};

// A state with its host typed; its reports also reach the host's report.
template <typename HostType>
class HostState : public State {
public:
    explicit HostState(HostType* host) : host(host) {}
    using State::report;
    void report(const std::string& text, const std::map<std::string, std::string>& details, bool ok) {
        State::report(text, details);
        host->getReport().set(text, details, ok);
    }
    HostType* getHost() const { return host; }

protected:
    HostType* host;
};

class ClientState : public HostState<Client> {
public:
    explicit ClientState(Client* client) : HostState<Client>(client) {}
};

class ServerState : public HostState<Server> {
public:
    explicit ServerState(Server* server) : HostState<Server>(server) {}
    // Offered every ENet event before the server handles it; true when the
    // state took it.
    virtual bool offerEvent(_ENetEvent& event) {
        (void)event;
        return false;
    }
};

}  // namespace Network
