#pragma once

#include <cstdint>
#include <string>

struct _ENetAddress;
struct _ENetPeer;

// Initialises the networking library once at start-up; a failure logs
// "enet init failed" and ends start-up through the fatal error.
void initNetworking();
// Releases the networking library at shutdown.
void shutdownNetworking();

// The largest datagram (ENet's MTU) of every host: 4096 until start-up sets
// it from "max_mtu=" (1350 without the word); kept within ENet's 576..4096.
extern int networkMtuLimit;

// Resolves a host name or address to dotted IPv4 text in place; false (text
// untouched) when it cannot be resolved. Needs the library initialised.
bool resolveHostAddress(std::string& host);
// The largest port number a socket takes.
const int32_t MAX_PORT = 65535;
// 0 to MAX_PORT.
bool isValidPort(int port);
// The dotted IPv4 text of an ENet address's host (network byte order).
std::string addressToText(uint32_t host);
// "ip:port" of a peer, for the log.
std::string peerAddressText(const _ENetPeer* peer);
// Names one ENet peer in the log.
std::string peerHandleText(const _ENetPeer* peer);
// The address of a host name and port; false for an empty name, a port
// outside 1..65535 or a name that does not resolve.
bool resolveEndpoint(const std::string& hostName, int32_t port, _ENetAddress& address);
