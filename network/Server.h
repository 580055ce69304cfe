#pragma once

#include "app/ServerSettings.h"
#include "app/WaitingPeer.h"
#include "core/BinaryStream.h"
#include "core/TextException.h"
#include "network/ActionRate.h"
#include "network/AddressLines.h"
#include "network/ChatRate.h"
#include "network/ConnectionReport.h"
#include "network/DatagramAdmission.h"
#include "network/Host.h"
#include "network/KeptAllowances.h"
#include "network/PeerStateRelay.h"
#include "network/RateAllowance.h"
#include "progression/ProfileServer.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Character;
class Vehicle;

namespace Network {

class NatHelperConnectServerState;

// No host could be made: the reason names the port and what the system
// said, for the operator who has to free it.
class ServerStartError : public TextException {
public:
    explicit ServerStartError(const std::string& reason)
        : TextException("enet_host_create server failed, " + reason), reason(reason) {}
    const std::string& getReason() const { return reason; }

private:
    std::string reason;
};
class ServerState;

// The user name a peer gave in its last accepted Authentication.
struct PendingUser {
    std::string name;
};

// What the peer in a slot has shown since it connected.
struct PeerStanding {
    // Seconds of server updates since it connected, then since its
    // Authentication, until it joins.
    float waited = 0.0f;
    // Its one Authentication was taken; a second is out of turn.
    bool authenticated = false;
    // The payload bytes it may still have inflated (see
    // INFLATED_BYTES_PER_SECOND).
    RateAllowance inflated;
    // The seconds of the main thread its messages may still cost (see
    // PEER_WORK_SECONDS_PER_SECOND).
    RateAllowance work;
    // The messages it may still send (see MESSAGES_PER_SECOND).
    RateAllowance messages;
    // The request bytes its controls may still add to the relayed streams
    // (see RELAYED_CONTROL_BYTES_PER_SECOND).
    RateAllowance relayed;
    // Where it connected from (network byte order).
    uint32_t address = 0;
    // The name it authenticated as: what it left of its allowances is kept
    // for that name from that address.
    std::string name;
    bool named = false;
    // The envelope bytes of its messages held for a later step.
    size_t heldBytes = 0;
};

// The server's ENet end: admits peers up to the player limit, greets them,
// checks their version and credentials, sends them the content to match,
// takes their controls and game input and sends each its part of the world.
class Server : public Host, public ProfileServer::GetProfileTask::Listener {
public:
    // Port 0 takes the first free port from 1235 up. Throws ServerStartError
    // ("enet_host_create server failed, " and the reason) when no host can
    // be made. The server
    // listens on every interface unless given one address (tests keep to
    // the loopback).
    Server(int32_t port, int32_t maxPlayers, bool skipNatHelper, uint32_t bindHost = ANY_HOST);
    ~Server() override;

    // Binds the game and computes the content hash; reports "success" at
    // once without the NAT helper, else runs the helper's state.
    void init(GameServices* game) override;
    void start() override;
    void update(float dt) override;
    void sendFrameState() override;
    void sendInteractionStreams() override;
    float getPeerPing(int32_t machineId) const override;
    void sendCompleteSync() override;
    void sendCompleteSyncTo(int32_t machineId) override;
    std::string getStatusText(int32_t machineId) const override;
    std::string getTrafficText() const override;
    void kick(int32_t machineId, const std::string& message) override;
    void handlePacket(Packet& packet, int32_t peerIndex) override;
    void onConnected(int32_t peerIndex) override;
    void onDisconnected(int32_t peerIndex, uint32_t reason) override;
    int service() override;
    // Every event the current state does not take.
    bool handleConnectEvent(_ENetEvent& event);

    void failClient(int32_t peerIndex, uint32_t reason) override;
    void acceptClient(int32_t peerIndex) override;
    // True from the resource setup until the peer leaves.
    bool isAccepted(int32_t peerIndex) const;
    void disconnectPeer(_ENetPeer* peer, uint32_t reason);
    // With a realm the profile service checks the user; its answer comes
    // later, and until then the user stays pending.
    void startProfileAuthentication(int32_t peerIndex, const std::string& name, const std::string& digest,
                                    const std::string& rid);
    // The profile service's answer, on the main thread: acted on only while
    // the user that asked is still pending.
    virtual void onProfileTaskDone(const ProfileServer::GetProfileTask& task);
    void onGetProfileTaskDone(ProfileServer::GetProfileTask* task) override;
    // Stores the service's person and profile as the user's local files,
    // then checks the credentials locally.
    void storeProfileAndAuthenticate(int32_t peerIndex, const std::string& name, const std::string& digest,
                                     const std::string& rid, const std::string& profileText,
                                     const std::string& personText);
    bool isPendingUser(int32_t peerIndex, const std::string& name) const;
    // The peers in slots whose machine has not joined the game, in slot order.
    std::vector<WaitingPeer> getWaitingPeers() const;

    void setState(ServerState* state);
    void updateState(float dt);
    ServerState* getState() const { return state; }

    int32_t getPort() const { return port; }
    // The port a NAT helper reported the server is reached at from outside;
    // 0 until one did.
    int32_t getPublicPort() const { return publicPort; }
    void setPublicPort(int32_t value) { publicPort = value; }
    NatHelperConnectServerState* getNatHelperState() const { return natHelperState.get(); }
    // The port the ENet host listens on (the one chosen for port 0).
    int32_t getBoundPort() const;
    int32_t getMaxPlayers() const { return maxPlayers; }
    ConnectionReport& getReport() { return report; }
    const ConnectionReport& getReport() const { return report; }

    // How long a player's allowances are kept after he left.
    static constexpr double KEEP_SECONDS = KeptAllowances<1>::KEEP_SECONDS;
    // The peers the ENet host has room for: 3 x max players + 1, within
    // ENet's own limit.
    static size_t peerCapacity(int32_t maxPlayers);
    static constexpr int32_t FIRST_FREE_PORT = 1235;
    static constexpr uint32_t ANY_HOST = 0;
    static constexpr float KIND0_PERIOD = 2.0f;
    static constexpr float KIND1_PERIOD = 0.5f;
    // With a realm, user names are upper case and at most this long.
    static constexpr size_t REALM_NAME_LIMIT = 16;
    // No user name is longer, realm or not.
    static constexpr size_t NAME_LIMIT = 64;
    // A peer that has not authenticated by then is disconnected, so that a
    // half-open connection cannot hold a slot.
    static constexpr float AUTHENTICATION_WAIT = 15.0f;
    // Likewise a peer that has not joined this long after its
    // Authentication: else peers that never play could hold every slot.
    static constexpr float JOIN_WAIT = 60.0f;
    // The longest request string a controls entry may hold, filler bytes
    // included: what one player's soldier or vehicle adds to the streams of
    // the players near him. Our own client's longest in the end-to-end
    // tests is 14 bytes (a shot), a busy frame of steering, aiming and
    // firing some 60; every request a soldier knows, in both updates of one
    // frame with ordinary item ids and phrase keys, comes to about 600, and
    // every vehicle request twice to 76. An item request may still name
    // some hundred stored items.
    static constexpr size_t MAX_CONTROL_REQUEST_BYTES = 1024;
    // What one player's controls put into the streams relayed to the players
    // near him (his soldier's and his vehicle's together): 4 KiB a second,
    // over twice our client's busiest frames (60 bytes at 30 Hz, 1.8 KB a
    // second), far below what fills a slow player's outgoing budget. The
    // burst holds some nine seconds of our client's busiest frames, so that
    // what the network delivers together is relayed whole, and 32 frames of
    // 512 bytes, so that what one sender adds to one frame stays small; what
    // he sent while the server itself did not read comes on top
    // (STALL_SECONDS). A string past what is left is refused.
    // This is his own bound, however many are near him: what the soldiers
    // of all the players near one receiver send him is bounded by his
    // budget (PeerStateRelay), which leaves frames out of his states and
    // refuses no sender.
    static constexpr size_t RELAYED_CONTROL_BYTES_PER_FRAME = 512;
    static constexpr double RELAYED_CONTROL_BYTES_PER_SECOND = 4.0 * 1024.0;
    static constexpr double RELAYED_CONTROL_BURST_BYTES = 16.0 * 1024.0;

    // The largest payload of each message a client sends, with a wide margin
    // over what our client sends (in the client's battles over the loopback
    // at most 41, 59 and 82 bytes); a message declaring more cannot be legal
    // and is refused before it is inflated.
    // Authentication: 33 bytes of fields and string lengths, a name of at
    // most NAME_LIMIT bytes, a 64-digit digest and a short rid.
    static constexpr uint32_t AUTHENTICATION_PAYLOAD_LIMIT = 4 * 1024;
    // Controls: one soldier's and one vehicle's requests of one 30 Hz step
    // after 57 bytes of fields; a request takes at most some dozen bytes,
    // a spoken text a line.
    static constexpr uint32_t CONTROLS_PAYLOAD_LIMIT = 64 * 1024;
    // Game input: a step records a few events, and the replay reads at most
    // GameInput::MAX_REPLAYED_EVENTS of them; room for that many chat lines
    // of the longest length the chat keeps (checked in the source).
    static constexpr uint32_t GAME_INPUT_PAYLOAD_LIMIT = 256 * 1024;
    // What one peer's admitted messages may inflate to: a steady rate, and
    // a burst that the rate pays off. Our client sends some 6 KB a second
    // at its busiest (its controls every 30 Hz frame, a few events of game
    // input, a chat line); the rate is ten times that, and the burst holds
    // the largest legal message twice. A peer that passes them is
    // disconnected (reason 3).
    static constexpr uint32_t INFLATED_BYTES_PER_SECOND = 64 * 1024;
    static constexpr uint32_t INFLATED_BURST_BYTES = 2 * GAME_INPUT_PAYLOAD_LIMIT;
    // What all peers together may have the server inflate: each peer in a
    // slot (authenticated or not) has an equal share of it, so that many
    // peers each within their own bytes cannot together hold the main
    // thread: his rate is the lesser of his own and the share (the share is
    // less past eight peers), his burst the lesser of his own and twice the
    // share (less from three peers: 341 KiB for three, 256 KiB from four).
    // A share never falls below INFLATED_SHARE_FLOOR, still over what our
    // client sends, and its burst never below the largest legal message.
    static constexpr uint32_t INFLATED_TOTAL_BYTES_PER_SECOND = 8 * INFLATED_BYTES_PER_SECOND;
    static constexpr uint32_t INFLATED_SHARE_FLOOR = 16 * 1024;
    // What one peer's messages may cost the main thread, inflating and
    // handling them, as the steady clock measures it (a message counts
    // MESSAGE_WORK_LIMIT_SECONDS at most, so that a stall of the server's
    // own that falls within one is not charged whole to its peer): a steady
    // rate and a burst that the rate pays off. Our client's busiest traffic
    // costs the release server some 1 ms a second and the sanitized one
    // some 1.5 (its join a few milliseconds once); the rate is 20 ms a
    // second, the burst a quarter second. A peer that spent it has its next
    // messages wait, in order, until the rate has paid it off.
    static constexpr double PEER_WORK_SECONDS_PER_SECOND = 0.02;
    static constexpr double PEER_WORK_BURST_SECONDS = 0.25;
    static constexpr double MESSAGE_WORK_LIMIT_SECONDS = 0.05;
    // What all peers' messages larger than LIGHT_MESSAGE_BYTES may cost the
    // main thread together, measured as above, and what they may have it
    // inflate (the bytes each is charged to its peer, known before it is
    // inflated: twice what all peers' inflated shares add up to): a tenth
    // of a core. A light message (our client's controls and chat lines are
    // under 600 bytes) of a peer with none held is served first: at once,
    // within its peer's own allowance, whatever the others' costly ones
    // cost; as its inflating is bounded by its bytes, what light ones cost
    // together is bounded by the peers' message rates and own allowances,
    // so that the legal traffic of the most players is never held for
    // another's. A larger one is handled only while the budget is left,
    // and within it each step does at most the burst and one message more.
    // What cannot be handled is held with its peer's later messages, in
    // order, and the held ones are handled one of each peer in turn as the
    // budgets allow, so that a player's controls and chat never wait behind
    // another's costly messages. A peer with more than
    // HELD_MESSAGES_PER_PEER held is disconnected (reason 3).
    static constexpr double INGRESS_WORK_SECONDS_PER_SECOND = 0.1;
    static constexpr double INGRESS_WORK_BURST_SECONDS = 0.005;
    static constexpr double INGRESS_WORK_BYTES_PER_SECOND = 2.0 * double(INFLATED_TOTAL_BYTES_PER_SECOND);
    static constexpr double INGRESS_WORK_BURST_BYTES = 64.0 * 1024.0;
    static constexpr uint32_t LIGHT_MESSAGE_BYTES = 1024;
    // Some seventeen seconds of our client's messages, four of a peer at
    // its message rate.
    static constexpr size_t HELD_MESSAGES_PER_PEER = 1024;
    // Messages held for a later step, of every peer.
    size_t getHeldMessages() const { return heldCount; }
    // One service of the ENet host handles at most this many events and
    // stops once this much time has passed; the rest waits for the next
    // step, so that a flood of packets cannot hold up the game's steps.
    // Hundreds of players send a few messages a step each, every slot at
    // its message rate some 2,000. ENet hands out
    // the waiting messages of its peers in turn, one of each: a flooding
    // peer takes its turn and no more, and the others' messages are
    // handled beside it.
    static constexpr int32_t SERVICE_EVENT_LIMIT = 4096;
    static constexpr double SERVICE_SECONDS_LIMIT = 0.005;
    // The socket's receive buffer: what arrives while the main thread steps
    // the battle (or waits for the processor on a busy machine) waits in
    // it, a few seconds of a flood, where ENet's own 256 KiB hold a few
    // milliseconds of one. The system's limit (net.core.rmem_max) may hold
    // it lower.
    static constexpr int32_t SOCKET_RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;
    // After every service the socket is read to its end, into ENet's
    // queues, at most this many times 256 datagrams and for at most the
    // service's time again: else the kernel's buffer would fill and drop
    // every peer's datagrams while a backlog waits, or while datagrams that
    // make no event arrive faster than ENet's 256 a call.
    static constexpr int32_t SERVICE_DRAIN_ROUNDS = 64;
    // The messages one peer may send, ignored types included: a steady
    // rate and a burst that the rate pays off. Our client sends at most two
    // a 30 Hz step (its controls and its game input), 60 a second; the rate
    // is four times that, and the burst holds two whole services of
    // messages, so that what the network bunches is never refused. A peer
    // past the burst is far over the rate and is disconnected (reason 3).
    static constexpr float MESSAGES_PER_SECOND = 240.0f;
    static constexpr float MESSAGE_BURST = 2.0f * float(SERVICE_EVENT_LIMIT);
    // The envelope bytes of one peer that may wait in ENet's queue for the
    // server's services (a message being put together counts whole from its
    // first fragment): far over what a client that keeps to its rates has
    // waiting (a few hundred bytes), with room for the largest legal
    // envelope three times over. ENet takes no more of a peer's messages
    // while this much waits (the peer sends its reliable ones again later),
    // and a peer whose messages reach it is disconnected (reason 3): its
    // backlog is bounded in memory, and so is the others' handling it
    // delays.
    static constexpr uint32_t PEER_WAITING_BYTES = 1024 * 1024;
    // Whether the datagram ENet has just read may go on: false for one that
    // would take its peer past what it may have ENet hold (see
    // DatagramAdmission), which a peer that has not authenticated keeps
    // small.
    bool admitDatagram();
    // Datagrams refused so, since the server started.
    uint64_t getDroppedDatagrams() const { return droppedDatagrams; }
    // What a peer that has not authenticated may have waiting, packets put
    // together from their first fragment included: its Authentication is
    // a few hundred bytes (AUTHENTICATION_PAYLOAD_LIMIT at most), a few
    // fragments, and it sends nothing else. With ENet's records of its
    // commands some 23 KB.
    static constexpr size_t UNAUTHENTICATED_WAITING_BYTES = 16 * 1024;
    static constexpr IntakeLimits UNAUTHENTICATED_INTAKE{UNAUTHENTICATED_WAITING_BYTES, 16, 16};
    // What a joined peer may have ENet hold: our client sends two messages
    // a 30 Hz step, 60 a second, and at most its inflated bytes a second of
    // game input in fragments of some 1,400 bytes (some 47 more sequences
    // a second): ENet gives up on a lost command after 30 s at most, so at
    // most some 3,200 sequences follow a lost one, and 4,096 may wait
    // behind it (68 s of 60 messages a second). The messages ENet reads
    // between two services are a few, a second of them after a stall of
    // the server; 1,024 are some 17 s of them. With ENet's records of its
    // commands some 2.1 MB.
    static constexpr IntakeLimits PEER_INTAKE{PEER_WAITING_BYTES, 4096, 1024};

    // A gap this long between two services is the server's own stall (a
    // slow disk, a paused machine): the steps come every 1/30 s, and a
    // loaded machine is late by a fraction of that.
    static constexpr double STALL_SECONDS = 1.0;
    // Giving freed memory back walks the allocator's free lists, a few
    // milliseconds for a large heap: peers that leave have it done at
    // most this often.
    static constexpr double MEMORY_RETURN_SECONDS = 2.0;

    // The allowances the server keeps of each peer (its messages, inflated
    // and relayed bytes, and the ingress work) refill in real time, from
    // this clock (seconds of a monotonic clock): a server stepping slower
    // than real time refuses nothing a client sends at its own pace. The
    // chat, game input and connect line limits refill in real time from
    // their own steady clocks.
    // What a message costs the main thread is read off the same clock
    // before and after its handling, unless a work clock of its own is set
    // after it.
    void setIngressClock(LineLimiter::Clock clock) { ingressClock = workClock = clock; }
    void setWorkClock(LineLimiter::Clock clock) { workClock = clock; }

    // Refused connects are counted per address and reported in one line
    // per address this often: a peer reconnecting in a loop would
    // otherwise write a line for each.
    static constexpr float REFUSAL_REPORT_SECONDS = 1.0f;

protected:
    void onMalformedPacket(int32_t peerIndex) override;
    // Refuses a message that its peer's state does not allow or that
    // declares more than its type's and its state's largest legal payload,
    // and one that passes the peer's bytes for the second.
    bool admitPayload(int32_t peerIndex, const PayloadHead& head) override;
    // Refuses an envelope larger than any legal message's, and a peer past
    // its message rate or with as many bytes waiting as it may have: the
    // peer is disconnected.
    bool admitMessage(int32_t peerIndex, size_t envelopeBytes, size_t waitingBytes) override;
    // Holds a message past its peer's work or the ingress work, or behind
    // the peer's held ones.
    bool holdPayload(int32_t peerIndex, const PayloadHead& head, _ENetPacket* packet) override;
    // Handles it, and charges what it cost the main thread to its peer's
    // work and, unless it is light, to the ingress work.
    void handleEnvelope(int32_t peerIndex, _ENetPacket* received, bool readable) override;

private:
    void handleAuthentication(Packet& packet, int32_t peerIndex);
    // The checks of an Authentication's first fields (its machine id, the
    // version and the name's length); false when it goes no further.
    bool checkAuthenticationHead(int32_t sender, uint32_t givenMachineId, uint32_t version, size_t nameLength);
    // Counts a connect refused with reason 10; the counts of the last
    // second are reported by reportRefusedConnects.
    void refuseConnect(_ENetPeer* peer);
    void reportRefusedConnects(float dt);
    // Counts the bytes against the peer's inflated bytes, or disconnects
    // it when they would pass their burst.
    bool chargeInflated(int32_t peerIndex, PeerStanding& standing, uint32_t bytes);
    // Logs the players' rate reports of the seconds over, each as its
    // player's lines.
    void logPlayerReports();
    // Logs and empties the rate reports.
    void logReports();
    // A line about a peer of the address connecting or leaving, within the
    // address's lines.
    void logConnect(uint32_t address, const std::string& text);
    // Reads the socket's waiting datagrams into ENet's queues without
    // handling them; false when there were none.
    bool drainSocket();
    // Counts a service that comes STALL_SECONDS or more after the last one
    // as time the peers' messages went unread.
    void noteUnreadTime();
    // Has ENet hand every datagram it reads to admitDatagram first.
    void watchReassembly(bool on);
    // Gives the memory the peers that left freed back to the system, at
    // most every MEMORY_RETURN_SECONDS.
    void returnFreedMemory();
    void handleGameInput(Packet& packet, int32_t peerIndex);
    // Disconnects the machines the game input's replay put in the drop list,
    // each with its reason.
    void dropClients(const std::map<int32_t, int32_t>& dropList);
    void handleControls(Packet& packet, int32_t peerIndex);
    // The request string of a controls entry, when the sender may have it
    // decoded and relayed (wanted): within the string limit and what the
    // sender may still have relayed. Anything else is skipped unread; false
    // then. A refused string is logged with the reason, and overRate tells
    // one refused for the sender's rate (the stream stays good).
    bool readControlRequests(std::istream& in, int32_t peerIndex, bool wanted, std::string& requests,
                             bool& overRate);
    void sendCompleteSyncToPeer(int32_t peerIndex);
    // A message the peer may not send in its state: one warning, and the
    // peer is disconnected (its later messages have no slot to reach).
    void refuseOutOfTurn(int32_t peerIndex, int32_t type);
    // Disconnects the peers whose wait for their Authentication or for
    // their join has run out.
    void dropSilentPeers(float dt);
    bool hasJoined(size_t peerIndex) const;
    // The standing of an occupied slot.
    PeerStanding& standingOf(int32_t peerIndex);
    // Occupied slots whose peer has the address (network byte order).
    int32_t countPeersFrom(uint32_t address) const;
    // A new peer's standing, fresh: before it names its player it may send
    // only its Authentication.
    void startStanding(int32_t peerIndex, uint32_t address);
    // The peer authenticated as the name: it goes on where that player of
    // its address stopped, if he left within KEEP_SECONDS, and its game
    // input rates likewise.
    void restoreStanding(int32_t peerIndex, const std::string& name);
    // Keeps what the leaving peer had left for its player.
    void keepStanding(const PeerStanding& standing);
    // Whether the peer's message of that work may be handled now: its peer
    // has work left, and it is light or the ingress work is left; if so,
    // a costly one's bytes are spent from the ingress work.
    bool takeWork(PeerStanding& standing, uint32_t cost);
    // Handles held messages, one of each peer in turn, while the peers' and
    // the ingress work allow.
    void releaseHeldMessages();
    // Handles the slot's first held message (lets it go when its peer has
    // left).
    void handleHeldMessage(size_t slot);
    // A peer that leaves has its held messages handled first, as what it
    // sent before it left.
    void handleHeldBeforeLeave(_ENetPeer* peer);
    // Lets go of the slot's held messages unhandled.
    void dropHeldMessages(size_t peerIndex);
    struct HeldMessage {
        _ENetPeer* peer;
        _ENetPacket* packet;
        uint32_t cost;
    };

    float kind0Delay = 0.0f;
    uint32_t kind0Cursor = 0;
    float kind1Delay = 0.0f;
    uint32_t kind1Cursor = 0;
    std::map<int32_t, PendingUser> pendingUsers;
    bool askedProfileService = false;
    std::vector<bool> acceptedPeers;
    std::vector<PeerStanding> standings;
    // Refused connects per address (network byte order) since the last
    // report, and the seconds since it.
    std::map<uint32_t, uint32_t> refusedConnects;
    float refusalTime = REFUSAL_REPORT_SECONDS;
    LineLimiter::Clock ingressClock = LineLimiter::steadySeconds;
    LineLimiter::Clock workClock = LineLimiter::steadySeconds;
    uint64_t droppedDatagrams = 0;
    bool peerMemoryFreed = false;
    std::optional<std::chrono::steady_clock::time_point> memoryReturned;
    // The longest the server went without reading its peers since it last
    // read all they had sent: the relay's bursts hold what they sent
    // meanwhile, which arrives together.
    double unreadSeconds = 0.0;
    // The most unread time noted since the last frame state, or as of it: a
    // stall whose sends one service read whole, and the frame after the
    // last of what was unread has been read, still relay them.
    double unreadForFrame = 0.0;
    double lastServiceAt = -1.0;
    // Of a player that left: his messages, inflated bytes, relayed bytes and
    // work.
    static constexpr size_t KEPT_STANDINGS = 4;
    KeptAllowances<KEPT_STANDINGS> keptStandings;
    // The bytes and the seconds of all peers' messages.
    RateAllowance ingressWork;
    RateAllowance ingressSeconds;
    // Per slot, in the order they came.
    std::vector<std::deque<HeldMessage>> heldMessages;
    size_t heldCount = 0;
    // The slot whose held message goes first at the next release.
    size_t heldCursor = 0;
    // While the service hands out ENet's events: only then may a message
    // wait for a later step.
    bool servicing = false;
    // The chat lines of each machine that reach the other players.
    ChatRate chatRate;
    // The joins, respawns and player record changes of each machine.
    ActionRate actionRate;
    // Set again when the server is bound to the game's share of slots.
    AddressLines connectLines{AddressLines::linesFor(ServerSettings().max_peers_per_address)};
    // Each peer's bytes to inflate a second and its burst, as of the last
    // update: its own, or its share of the total.
    uint32_t inflatedRate = INFLATED_BYTES_PER_SECOND;
    uint32_t inflatedBurst = INFLATED_BURST_BYTES;
    // Reused for the reports of the rates, and the machines of the players'.
    std::vector<std::string> rateReports;
    std::vector<int32_t> reportMachines;
    int32_t port;
    int32_t publicPort = 0;
    int32_t maxPlayers;
    // The game's setting, taken when the server is bound to it.
    int32_t peersPerAddress = ServerSettings().max_peers_per_address;
    ConnectionReport report;
    bool skipNatHelper;
    DatagramAdmission admission;
    ServerState* state = nullptr;
    std::unique_ptr<NatHelperConnectServerState> natHelperState;
    // Reused by the per-step sends so they do not allocate.
    std::vector<Character*> nearCharacters;
    std::vector<Vehicle*> nearVehicles;
    std::string globalEvents;
    StringOutput streamsPayload;
    StringOutput frameStatePayload;
    PeerStateRelay peerStates;
};

}  // namespace Network
