#pragma once

#include "core/BinaryStream.h"
#include "core/LineLimiter.h"
#include "network/Packet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GameServices;
struct _ENetEvent;
struct _ENetHost;
struct _ENetPacket;
struct _ENetPeer;

namespace Network {

// The number sent with every disconnect of the game protocol.
enum DisconnectReason : uint32_t {
    DISCONNECT_NORMAL = 0,
    DISCONNECT_VERSION_MISMATCH = 1,
    // A client's own reason when it cannot take the server's content; a
    // server also gives it to a peer whose envelope is malformed.
    DISCONNECT_CONTENT_MISMATCH = 2,
    DISCONNECT_KICKED = 3,
    DISCONNECT_WRONG_DIGEST = 5,
    DISCONNECT_NAME_IN_USE = 6,
    DISCONNECT_PROFILE_SERVICE_UNREACHABLE = 8,
    DISCONNECT_NAME_UNACCEPTABLE = 9,
    DISCONNECT_SERVER_FULL = 10,
    DISCONNECT_NO_DIGEST = 11,
    DISCONNECT_WRONG_RID = 12,
};

// The reason for a failed credential check; see ProfileManager::checkCredentials.
uint32_t authResultToDisconnectReason(int32_t result, bool digestEmpty);

// Envelope bytes counted per peer slot since the last rate update.
struct PeerTraffic {
    uint32_t bytesOut = 0;
    uint32_t bytesIn = 0;
    // Bytes per second as of the last update.
    float rateOut = 0.0f;
    float rateIn = 0.0f;
};

// What the host holds back from one peer slot's sends; each peer starts
// afresh.
struct PeerSending {
    // A requested kind-0 update went out since the slot's last scheduled one.
    bool requestAnswered = false;
    // The slot's outgoing queue passed the budget: nothing more is queued to
    // it, and the next flush drops the peer.
    bool overBudget = false;
};

// Where a NAT helper server is reached.
struct NatHelperEndpoint {
    std::string hostName;
    int32_t port;
};

// The game's network end, a server or a client: the table of peer slots
// (a peer's machine id is its slot index + 1), sending and receiving game
// packets, traffic counts, and the round robin of object updates.
class Host {
public:
    Host();
    // Disconnects every peer (reason 0) and destroys the ENet host.
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Binds the game and computes the content hash.
    virtual void init(GameServices* game);
    virtual void start() {}
    // Services the connection on the game's 30 Hz step.
    virtual void update(float dt);
    // Sends the state of this step's frame to the peers.
    virtual void sendFrameState() {}
    // Sends each client its recorded interaction events and empties them.
    virtual void sendInteractionStreams() {}
    // Seconds.
    virtual float getPing() const { return 0.0f; }
    virtual float getPeerPing(int32_t machineId) const;
    // A server sends every client, or one, the whole world state.
    virtual void sendCompleteSync() {}
    virtual void sendCompleteSyncTo(int32_t machineId) { (void)machineId; }
    virtual std::string getStatusText(int32_t machineId) const;
    virtual std::string getTrafficText() const { return std::string(); }
    // Leaves both outputs as they are for a machine without a peer.
    virtual void getPeerAddress(int32_t machineId, std::string& address, int32_t& port) const;
    // A server disconnects the machine with the kick reason.
    virtual void kick(int32_t machineId, const std::string& message) {
        (void)machineId;
        (void)message;
    }
    // True once a client's connection has ended.
    virtual bool isTerminated() const { return false; }
    // Frees the peer's slot (its traffic record stays) and reports the
    // disconnect; a peer without a slot is ignored.
    virtual void onPeerGone(_ENetPeer* peer, uint32_t reason, bool reset);
    virtual void handlePacket(Packet& packet, int32_t peerIndex) {
        (void)packet;
        (void)peerIndex;
    }
    virtual void onConnected(int32_t peerIndex) { (void)peerIndex; }
    virtual void onDisconnected(int32_t peerIndex, uint32_t reason) {
        (void)peerIndex;
        (void)reason;
    }
    // Handles every waiting ENet event without waiting for more.
    virtual int service();

    // The packet's envelope to one peer slot, or to every occupied one with
    // a negative index; encoded once, counted per peer, queued until the
    // frame's flush. A peer over its outgoing budget gets nothing more.
    int sendPacket(Packet& packet, int32_t peerIndex);
    // The same for a payload's bytes. A payload sent again unchanged (the
    // same events to many peers, or the same quiet update again) takes the
    // envelope it had: it is encoded once.
    int sendPayload(const char* bytes, size_t length, int32_t peerIndex);
    // Once per network frame: drops the peers whose outgoing queue passed
    // the budget, reports the lines held back from peers, and sends what is
    // queued.
    void flush();
    // The packet's envelope to a peer outside the slots (a NAT helper).
    int sendPacketTo(Packet& packet, _ENetPeer* peer);
    // A reliable ENet packet holding the packet's envelope; size receives
    // the envelope's size.
    _ENetPacket* encodePacket(Packet& packet, size_t& size);
    // Null for an envelope that fails a check; the caller deletes the packet.
    Packet* decodePacket(const unsigned char* data, size_t size);
    // A RECEIVE event: counts, decodes and hands on the packet; releases the
    // ENet packet. The envelope's head is inflated first and the whole only
    // when the host admits it.
    void receive(_ENetEvent& event);

    int32_t countConnectedPeers() const;
    // Whether a slot holds a peer at that address (network byte order) and port.
    bool hasPeerAt(uint32_t address, uint16_t port) const;
    int32_t getMachineId() const { return machineId; }
    bool hasNoMachineId() const { return machineId < 0; }
    uint32_t getLastDisconnectReason() const { return lastDisconnectReason; }
    const std::string& getContentHash() const { return contentHash; }
    GameServices* getGame() const { return game; }
    _ENetHost* getEnetHost() const { return enetHost; }
    const std::vector<PeerTraffic>& getTraffic() const { return traffic; }
    size_t getSlotCount() const { return peers.size(); }
    bool isSlotOccupied(int32_t peerIndex) const;
    const std::vector<NatHelperEndpoint>& getNatHelpers() const { return natHelpers; }
    // The helper and its mirror from the configuration (an empty name is
    // passed over); tests name their own endpoints.
    void setNatHelpers(const std::vector<NatHelperEndpoint>& endpoints) { natHelpers = endpoints; }
    // The configured names, each at the helper port.
    void setNatHelperHosts(const std::vector<std::string>& names);
    uint32_t getPayloadLimit() const { return payloadLimit; }

    // Message 1 of the kind to the machine when the game writes an update. A
    // requested one is answered once between two scheduled kind-0 updates of
    // the machine; the others are dropped.
    bool sendObjectUpdate(int32_t machineId, int32_t kind, bool requested);
    // One step of the round robin of a kind: one client's update, then the
    // delay that spreads the clients evenly over the period, less what the
    // last one was late.
    void sendNextObjectUpdate(uint32_t& cursor, int32_t kind, float& nextDelay, float period);
    // The round robin of a kind over a step of dt: as many updates as the
    // period asks, but at most one to each occupied slot.
    void sendDueObjectUpdates(uint32_t& cursor, int32_t kind, float& nextDelay, float period, float dt);
    // Bytes per second of every slot, recomputed every 2 seconds.
    void updateTraffic(float dt);
    // Asks every peer to leave and waits a bounded time for them; the rest
    // are reset. The derived disconnect hooks are not called.
    void disconnectAll(uint32_t reason);

    // Checks the credentials against the local profiles; accepts the client
    // or fails it.
    void authenticateLocally(int32_t peerIndex, const std::string& name, const std::string& digest,
                             const std::string& rid);
    // Sends the resource setup to a client that passed its checks.
    virtual void acceptClient(int32_t peerIndex);
    // Message 7: what the client must load to match the server.
    void sendResourceSetup(int32_t peerIndex);
    // Ends the peer's connection for a failure of the client.
    virtual void failClient(int32_t peerIndex, uint32_t reason) {
        (void)peerIndex;
        (void)reason;
    }

    // The text whose CRC is the content hash.
    std::string buildContentListing() const;
    // The round-trip time minus 16 ms, not below 0, in whole milliseconds.
    static int32_t statusPing(uint32_t roundTripMilliseconds);

    // The longest disconnectAll waits for peers to answer.
    static constexpr uint32_t DISCONNECT_WAIT_MILLISECONDS = 3000;
    static constexpr int32_t NAT_HELPER_PORT = 2000;
    // The bytes a peer's outgoing queue may hold (waiting or unacknowledged)
    // before the server drops it: what a peer's messages make the server
    // send is bounded by the server, not by the messages.
    static constexpr size_t OUTGOING_BUDGET = 1024 * 1024;
    // The log lines a peer's messages may cause per second.
    static constexpr uint32_t PEER_LINES_PER_SECOND = 50;
    // And all peers' together: two peers may still say all they have to,
    // while a crowd of slots writes some 7 KB a second at most, not their
    // sum.
    static constexpr uint32_t ALL_PEERS_LINES_PER_SECOND = 100;

protected:
    // Takes the lowest free slot, or appends one with a zeroed traffic record.
    int32_t occupySlot(_ENetPeer* peer);
    _ENetPeer* getPeer(int32_t peerIndex) const;
    // The slot of the peer from its data field; -1 when it has none.
    int32_t slotOf(_ENetPeer* peer) const;
    // Applies the MTU cap and the payload limit to a new ENet host.
    void configureEnetHost();
    // A received envelope failed a check.
    virtual void onMalformedPacket(int32_t peerIndex) { (void)peerIndex; }
    // Whether the peer's message, judged by its declared length and its
    // head, is inflated and handled; called before any memory is taken for
    // it. A host that refuses one deals with the peer itself.
    virtual bool admitPayload(int32_t peerIndex, const PayloadHead& head) {
        (void)peerIndex;
        (void)head;
        return true;
    }
    // Whether the host keeps the admitted message to handle it later (with
    // handleEnvelope, which lets the packet go): false handles it now.
    virtual bool holdPayload(int32_t peerIndex, const PayloadHead& head, _ENetPacket* packet) {
        (void)peerIndex;
        (void)head;
        (void)packet;
        return false;
    }
    // Inflates the admitted envelope, lets its packet go and hands the
    // message to handlePacket (a malformed one to onMalformedPacket).
    virtual void handleEnvelope(int32_t peerIndex, _ENetPacket* received, bool readable);
    // Whether a message of the peer is looked at at all, called before
    // anything of it is inflated, with its envelope's bytes and those and
    // the peer's envelopes still waiting in ENet's queue together. A host
    // that refuses one deals with the peer itself.
    virtual bool admitMessage(int32_t peerIndex, size_t envelopeBytes, size_t waitingBytes) {
        (void)peerIndex;
        (void)envelopeBytes;
        (void)waitingBytes;
        return true;
    }
    // The sending record of a slot.
    PeerSending& sendingOf(size_t peerIndex);
    // The ENet packet of the payload's envelope, the last one again when
    // the payload is the last one's; the host holds a reference of its own
    // to it until another payload takes its place. Null when ENet has no
    // room for a packet.
    _ENetPacket* sharedPacket(const char* bytes, size_t length);
    void releaseSharedPacket();

    uint32_t lastDisconnectReason = DISCONNECT_NORMAL;
    GameServices* game = nullptr;
    _ENetHost* enetHost = nullptr;
    // A null entry is a free slot. Slots are never removed on the server.
    std::vector<_ENetPeer*> peers;
    int32_t machineId = -1;
    float trafficTime = 0.0f;
    std::vector<PeerTraffic> traffic;
    std::vector<NatHelperEndpoint> natHelpers;
    std::string contentHash;
    uint32_t payloadLimit;
    // 0: none (a client's one peer is its server).
    size_t outgoingBudget = OUTGOING_BUDGET;
    std::vector<PeerSending> sending;
    // The lines each peer slot's messages cause, and all of them together.
    LineLimiter peerLines;
    EnvelopeEncoder envelopes;
    EnvelopeDecoder decoder;
    // The last payload sent and its packet.
    std::string sharedPayload;
    _ENetPacket* sharedEnvelope = nullptr;
    // Reused by every object update.
    StringOutput updatePayload;
};

}  // namespace Network
