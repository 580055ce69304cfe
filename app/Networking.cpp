/*
 * Wraps ENet's start-up, shutdown and address conversions, so callers deal in host names, dotted
 * text and port numbers. Name lookups block the calling thread until the resolver answers.
 */
#include "app/Networking.h"

#include "core/Log.h"

#include <enet/enet.h>

#include <sstream>

int networkMtuLimit = 4096;

void initNetworking() {
    if (enet_initialize() != 0) {
        log("enet init failed");
        fatalError();
    }
}

void shutdownNetworking() { enet_deinitialize(); }

bool resolveHostAddress(std::string& host) {
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0)
        return false;
    char text[64] = {};
    if (enet_address_get_host_ip(&address, text, sizeof(text)) != 0)
        return false;
    host = text;
    return true;
}

// The casts turn a negative port into a huge unsigned value, so one comparison checks both ends:
// -1 becomes 4294967295, above 65535.
bool isValidPort(int port) { return static_cast<unsigned int>(port) <= static_cast<unsigned int>(MAX_PORT); }

std::string addressToText(uint32_t host) {
    ENetAddress address{};
    address.host = host;
    char text[1024] = {};
    if (enet_address_get_host_ip(&address, text, sizeof(text)) != 0)
        return std::string();
    return text;
}

std::string peerAddressText(const ENetPeer* peer) {
    return addressToText(peer->address.host) + ":" + std::to_string(peer->address.port);
}

std::string peerHandleText(const ENetPeer* peer) {
    std::ostringstream text;
    text << static_cast<const void*>(peer);
    return text.str();
}

bool resolveEndpoint(const std::string& hostName, int32_t port, ENetAddress& address) {
    // The range is tested before the cast to 16 bits, which would wrap 65536 to 0, and before the
    // lookup, so a bad port costs no name resolution.
    if (hostName.empty() || port <= 0 || port > 65535 || enet_address_set_host(&address, hostName.c_str()) != 0)
        return false;
    address.port = enet_uint16(port);
    return true;
}
