#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace TestSupport {

// A NAT helper server on the loopback, from the helper messages alone: it
// answers a registration (8) with the registrant's public address (14) and
// turns an access request (10) into a client introduction (13) to the
// registered server. Serviced by the test, between the host's updates.
class NatHelperDouble {
public:
    NatHelperDouble();
    ~NatHelperDouble();
    NatHelperDouble(const NatHelperDouble&) = delete;
    NatHelperDouble& operator=(const NatHelperDouble&) = delete;

    uint16_t port() const { return mPort; }
    // Handles every waiting event without waiting.
    void service();
    // A payload to the registered server.
    void sendToServer(const std::string& payload);
    // Message 13 naming a client at the address (network byte order).
    void introduce(uint32_t address, uint16_t port);
    // Drops the registered server at once.
    void dropServer();
    bool hasServer() const { return mServer != nullptr; }
    // Payloads received, in order.
    const std::vector<std::string>& payloads() const { return mPayloads; }
    int32_t count(int32_t type) const;

    // The public port message 14 names; 0 names the registrant's own port.
    uint16_t publicPort = 0;
    // Off: registrations connect but are never answered.
    bool answersRegistration = true;

    // 127.0.0.1 in network byte order.
    static uint32_t loopbackAddress();
    // Type, address (4 bytes as stored) and int32 port.
    static std::string endpointPayload(int32_t type, uint32_t address, int32_t port);

private:
    void send(_ENetPeer* peer, const std::string& payload);

    _ENetHost* mHost = nullptr;
    _ENetPeer* mServer = nullptr;
    uint16_t mPort = 0;
    std::vector<std::string> mPayloads;
};

// An ENet host bound to the first free loopback port from 48000 (port
// receives it); null when none of the next thousand is free.
_ENetHost* createLoopbackHost(size_t peerCount, uint16_t& port);

}  // namespace TestSupport
