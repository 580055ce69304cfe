#pragma once

#include "tests/support/Bytes.h"

#include <cstdint>
#include <functional>
#include <string>

struct _ENetEvent;
struct _ENetHost;
struct _ENetPeer;

namespace TestSupport {

// A small game client on the loopback, written from the wire format alone:
// connects to a port, sends envelopes or payloads on channel 0 and collects
// what arrives. Every wait is bounded; the pump runs between polls so a
// server in the same thread keeps being serviced.
class NetProbe {
public:
    using Pump = std::function<void()>;

    struct Event {
        enum Kind { NONE, RECEIVED, DISCONNECTED };
        Kind kind = NONE;
        // RECEIVED: the raw envelope and the payload it inflates to.
        std::string envelope;
        std::string payload;
        // DISCONNECTED: the reason the server sent.
        uint32_t data = 0;
    };

    // Sends from the loopback address given (127.0.0.2 is another machine
    // to the server), else from the one the system picks.
    explicit NetProbe(const char* sourceAddress = nullptr);
    ~NetProbe();
    NetProbe(const NetProbe&) = delete;
    NetProbe& operator=(const NetProbe&) = delete;

    // True once connected to 127.0.0.1:port within the time.
    bool connect(uint16_t port, const Pump& pump, int timeoutMs = 3000);
    void sendEnvelope(const std::string& envelope);
    void sendPayload(const std::string& payload) { sendEnvelope(envelope(payload)); }
    // Queues the envelope that many times unreliably, as a client's sends
    // between two services of its host, and sends them in as few datagrams
    // as ENet packs them into.
    void sendUnreliable(const std::string& envelope, int count);
    // The next packet or disconnect, or NONE when the time ran out.
    Event next(const Pump& pump, int timeoutMs = 3000);
    // The next packet or disconnect that has already come, without waiting;
    // NONE when nothing has.
    Event poll();
    bool isConnected() const { return connected; }
    // Waits that long for a server that has gone silent before it gives up
    // on it (ENet's own wait is some five seconds).
    void waitForSilentServer(uint32_t milliseconds);
    // Leaves at once, as a client that quits does.
    void disconnect();
    // Bytes of datagrams the probe received, ENet's own count.
    uint32_t receivedDatagramBytes() const;
    // Sends the protocol commands (ENet's, in its byte order) as one
    // datagram of the connected peer, past its host's queues: the header
    // holds a sent time, so that the server's host takes every command that
    // asks for an acknowledgement.
    void sendCommands(const std::string& commands);
    // The last reliable and unreliable sequence numbers the probe's host
    // gave a message on channel 0.
    uint16_t lastReliableSequence() const;
    uint16_t lastUnreliableSequence() const;
    // The index of the probe's peer in the server's host.
    uint16_t serverPeerIndex() const;

    // The first port from the given one that every interface has free; 0
    // when none of the next hundred is.
    static uint16_t findFreePort(uint16_t from);

    // The payload's length (little-endian) and its zlib stream at level 5.
    static std::string envelope(const std::string& payload);
    // An envelope that declares the payload's length and holds its zlib
    // stream (level 5) behind that many empty blocks of fixed codes (ten
    // bits each): it inflates to the payload, but only after the inflater
    // has walked every block. With a head, the payload's first bytes come
    // before the blocks, in a stored block, where a first look finds them.
    // With tables, each empty block brings code tables of its own (dynamic
    // codes, 90 bits), which the inflater builds before it finds the block
    // empty.
    static std::string paddedEnvelope(const std::string& payload, size_t blocks, size_t headBytes = 0,
                                      bool tables = false);
    // The payload of an envelope; empty when it does not inflate.
    static std::string inflate(const std::string& envelope);

private:
    // The result of a receive or a disconnect; false for another event.
    bool take(_ENetEvent& event, Event& result);

    _ENetHost* host = nullptr;
    _ENetPeer* peer = nullptr;
    bool connected = false;
};

}  // namespace TestSupport
