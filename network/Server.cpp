#include "network/Server.h"

#include "app/Networking.h"
#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "network/ChatRate.h"
#include "network/GameInput.h"
#include "network/Interaction.h"
#include "network/NatHelperConnectServerState.h"
#include "network/ObjectReferences.h"
#include "network/Packet.h"
#include "progression/ProfileManager.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <enet/enet.h>
#include <tinyxml.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace Network {

static_assert(Server::ANY_HOST == ENET_HOST_ANY, "the wildcard address is ENet's");

namespace {

const int32_t LAST_TRIED_PORT = 65534;

bool atEnd(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

// Applies a client's request string only when the controller takes it whole:
// one refused request (cut, not finite, unknown) refuses it all, so that the
// other players, to whom only whole strings are relayed, see of the soldier
// or the vehicle exactly what the server applied.
template <typename Controller>
bool decodeWhole(Controller& controller, const std::string& requests) {
    std::istringstream in(requests);
    if (!controller.check(in))
        return false;
    in.clear();
    in.seekg(0);
    return controller.decode(in);
}

bool isUpperCase(const std::string& name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return std::toupper(static_cast<unsigned char>(c)) != static_cast<unsigned char>(c); });
}

}  // namespace

size_t Server::peerCapacity(int32_t maxPlayers) {
    uint64_t wanted = uint64_t(std::max<int32_t>(maxPlayers, 0)) * 3u + 1u;
    return size_t(std::min<uint64_t>(wanted, ENET_PROTOCOL_MAXIMUM_PEER_ID));
}

Server::Server(int32_t port, int32_t maxPlayers, bool skipNatHelper, uint32_t bindHost)
    : port(port), maxPlayers(std::max<int32_t>(maxPlayers, 0)), skipNatHelper(skipNatHelper),
      admission(peerCapacity(maxPlayers)) {
    machineId = 0;
    ENetAddress address{};
    address.host = bindHost;
    const size_t capacity = peerCapacity(this->maxPlayers);
    if (port == 0) {
        for (int32_t candidate = FIRST_FREE_PORT; candidate <= LAST_TRIED_PORT && !enetHost; ++candidate) {
            address.port = enet_uint16(candidate);
            enetHost = enet_host_create(&address, capacity, 1, 0, 0);
        }
    } else if (port > 0 && port <= 65535) {
        address.port = enet_uint16(port);
        // ENet keeps the error of its failed bind in errno.
        errno = 0;
        enetHost = enet_host_create(&address, capacity, 1, 0, 0);
        const int bindError = errno;
        if (!enetHost)
            throw ServerStartError("port " + std::to_string(port) + ": " +
                                   (bindError ? std::strerror(bindError) : "cannot be opened"));
    }
    if (!enetHost)
        throw ServerStartError(port == 0 ? "no free port from " + std::to_string(FIRST_FREE_PORT) + " to " +
                                               std::to_string(LAST_TRIED_PORT)
                                         : "port " + std::to_string(port) + " outside 0 to 65535");
    configureEnetHost();
    enet_socket_set_option(enetHost->socket, ENET_SOCKOPT_RCVBUF, SOCKET_RECEIVE_BUFFER_BYTES);
    watchReassembly(true);
    natHelperState = std::make_unique<NatHelperConnectServerState>(this);
}

Server::~Server() {
    // Answers still on their way find no server. Only a server that asked
    // looks: the game outlives the host it owns.
    ProfileManager* profiles = askedProfileService && game ? game->getProfileManager() : nullptr;
    if (ProfileServer::Client* service = profiles ? profiles->getProfileServer() : nullptr)
        service->forgetListener(this);
    setState(nullptr);
    natHelperState.reset();
    watchReassembly(false);
    for (size_t slot = 0; slot < heldMessages.size(); ++slot)
        dropHeldMessages(slot);
}

int32_t Server::getBoundPort() const { return enetHost ? int32_t(enetHost->address.port) : 0; }

void Server::init(GameServices* boundGame) {
    Host::init(boundGame);
    report.reset();
    if (game)
        peersPerAddress = std::max<int32_t>(game->getServerSettings().max_peers_per_address, 1);
    actionRate.setAddressSlots(peersPerAddress);
    connectLines = AddressLines(AddressLines::linesFor(peersPerAddress));
    // ENet itself ignores connects from an address that has twice its share
    // of peers (in slots, connecting or being refused): one address cannot
    // fill the host's peer table either.
    if (enetHost) {
        enetHost->duplicatePeers = size_t(peersPerAddress) * 2;
        enetHost->maximumWaitingData = PEER_WAITING_BYTES;
    }
    if (skipNatHelper) {
        if (game)
            game->onServerCreated();
        report.set("success", {}, true);
    } else {
        setState(natHelperState.get());
    }
}

void Server::start() { service(); }

void Server::update(float dt) {
    updateTraffic(dt);
    if (state)
        updateState(dt);
    const uint32_t peerCount = uint32_t(std::max<int32_t>(countConnectedPeers(), 1));
    // Never so little that our client's traffic or the largest legal
    // message once is refused, however many slots a script's player limit
    // allows.
    const uint32_t share = INFLATED_TOTAL_BYTES_PER_SECOND / peerCount;
    inflatedRate = std::max(std::min(INFLATED_BYTES_PER_SECOND, share), INFLATED_SHARE_FLOOR);
    inflatedBurst = std::max(std::min(INFLATED_BURST_BYTES, 2 * share), GAME_INPUT_PAYLOAD_LIMIT);
    if (game && game->getGameInput()) {
        std::map<int32_t, int32_t> dropList;
        game->getGameInput()->applyHeldRecordChanges(actionRate, &chatRate, dropList, &peerLines);
        dropClients(dropList);
    }
    releaseHeldMessages();
    service();
    reportRefusedConnects(dt);
    logPlayerReports();
    connectLines.reportEnded(rateReports);
    logReports();
    keptStandings.forgetOld(ingressClock());
    dropSilentPeers(dt);
    returnFreedMemory();
    sendDueObjectUpdates(kind0Cursor, 0, kind0Delay, KIND0_PERIOD, dt);
    sendDueObjectUpdates(kind1Cursor, 1, kind1Delay, KIND1_PERIOD, dt);
}

void Server::setState(ServerState* newState) {
    if (state)
        state->exit();
    state = newState;
    if (state) {
        state->setDone(false);
        state->enter();
    }
}

void Server::updateState(float dt) {
    state->update(dt);
    if (state->isDone())
        setState(nullptr);
}

int Server::service() {
    ENetEvent event;
    int result = 0;
    const auto started = std::chrono::steady_clock::now();
    noteUnreadTime();
    servicing = true;
    for (int32_t handled = 0; handled < SERVICE_EVENT_LIMIT; ++handled) {
        result = enet_host_service(enetHost, &event, 0);
        if (result <= 0)
            break;
        if (!state || !state->offerEvent(event))
            handleConnectEvent(event);
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= SERVICE_SECONDS_LIMIT)
            break;
    }
    servicing = false;
    // ENet reads the socket only once it has no event left to hand out, and
    // then at most 256 datagrams a call, whether they make events or not: a
    // source of datagrams that make none would otherwise fill the kernel's
    // buffer and have everyone's dropped.
    const bool readMore = drainSocket();
    // Everything the peers sent has been read: what comes next is timely.
    if (result <= 0 && !readMore)
        unreadSeconds = 0.0;
    return result;
}

void Server::noteUnreadTime() {
    const double now = ingressClock();
    const double gap = now - lastServiceAt;
    if (lastServiceAt >= 0.0 && gap >= STALL_SECONDS)
        unreadSeconds = std::max(unreadSeconds, gap);
    unreadForFrame = std::max(unreadForFrame, unreadSeconds);
    lastServiceAt = now;
}

void Server::returnFreedMemory() {
    if (!peerMemoryFreed)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (memoryReturned && now - *memoryReturned < std::chrono::duration<double>(MEMORY_RETURN_SECONDS))
        return;
    peerMemoryFreed = false;
    memoryReturned = now;
#ifdef __GLIBC__
    // The allocator keeps what is freed for the process: what many peers'
    // queues took would stay with it after they left.
    malloc_trim(0);
#endif
}

bool Server::drainSocket() {
    const auto started = std::chrono::steady_clock::now();
    bool read = false;
    for (int32_t round = 0; round < SERVICE_DRAIN_ROUNDS; ++round) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= SERVICE_SECONDS_LIMIT)
            return true;
        const enet_uint32 received = enetHost->totalReceivedPackets;
        // Without an event to fill, ENet queues what it reads.
        if (enet_host_service(enetHost, nullptr, 0) < 0 || enetHost->totalReceivedPackets == received)
            return read;
        read = true;
    }
    return true;
}

bool Server::handleConnectEvent(ENetEvent& event) {
    switch (event.type) {
    case ENET_EVENT_TYPE_DISCONNECT: {
        handleHeldBeforeLeave(event.peer);
        logConnect(event.peer->address.host, "Peer disconnected, " + peerAddressText(event.peer));
        // What the game writes of a leave is the peer's doing as well.
        const int32_t slot = slotOf(event.peer);
        LimitedLogScope lines(peerLines, slot >= 0 ? size_t(slot) : peers.size());
        onPeerGone(event.peer, event.data, true);
        peerMemoryFreed = true;
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE:
        receive(event);
        break;
    case ENET_EVENT_TYPE_CONNECT: {
        ENetPeer* peer = event.peer;
        // Slots count peers: many peers can share one address and port, and
        // one address holds at most its share. A refused peer goes at once:
        // a graceful disconnect would keep it in ENet's peer table until it
        // answered, and a peer reconnecting in a loop would fill the table.
        if (countConnectedPeers() >= maxPlayers || countPeersFrom(peer->address.host) >= peersPerAddress) {
            refuseConnect(peer);
            break;
        }
        logConnect(peer->address.host, "A new peer connected from " + peerAddressText(peer));
        int32_t peerIndex = occupySlot(peer);
        // Everything is sent reliably, and ENet narrows a peer's window down
        // to one packet a round trip when his acknowledgements come late: a
        // receiver whose end acknowledges in batches would get less than is
        // sent to him, and wait seconds for his own echo. What goes to one
        // receiver is bounded here (the relay into him, the outgoing budget),
        // so his window stays whole. Set on our side only: configuring the
        // throttle would send him a command our client never otherwise gets.
        peer->packetThrottleDeceleration = 0;
        startStanding(peerIndex, peer->address.host);
        pendingUsers.erase(peerIndex);
        logConnect(peer->address.host, "  peer index=" + std::to_string(peerIndex));
        lastDisconnectReason = DISCONNECT_NORMAL;
        onConnected(peerIndex);
        break;
    }
    default:
        break;
    }
    return true;
}

void Server::onConnected(int32_t peerIndex) {
    if (peerIndex < 0 || size_t(peerIndex) >= peers.size()) {
        log("CHECK, client connecting, invalid peer index " + std::to_string(peerIndex));
        fatalError();
    }
    if (!peers[size_t(peerIndex)])
        return;
    logConnect(peers[size_t(peerIndex)]->address.host,
               "on new connection, sending welcome for peer index " + std::to_string(peerIndex));
    Packet packet;
    writeInt32(packet.stream, MESSAGE_WELCOME);
    writeInt32(packet.stream, peerIndex);
    sendPacket(packet, peerIndex);
    if (game)
        game->updateServerListEntry();
}

void Server::onDisconnected(int32_t peerIndex, uint32_t reason) {
    // A profile service answer still on its way for this peer must not
    // find its user pending for the next peer in the slot.
    pendingUsers.erase(peerIndex);
    dropHeldMessages(size_t(peerIndex));
    peerStates.forget(size_t(peerIndex));
    if (size_t(peerIndex) < acceptedPeers.size())
        acceptedPeers[size_t(peerIndex)] = false;
    uint32_t address = 0;
    if (size_t(peerIndex) < standings.size()) {
        address = standings[size_t(peerIndex)].address;
        keepStanding(standings[size_t(peerIndex)]);
        standings[size_t(peerIndex)] = PeerStanding();
    }
    logReports();
    // A leave's report is a leave line: a peer reconnecting in a loop has
    // one each time.
    actionRate.forget(peerIndex + 1, rateReports);
    for (const std::string& report : rateReports)
        logConnect(address, report);
    rateReports.clear();
    // A peer that never joined left no record: a stranger's leave costs no
    // work and no log lines of the game's.
    if (game && hasJoined(size_t(peerIndex)))
        game->setUserInitData(peerIndex + 1, UserInitData(false));
    if (reason == DISCONNECT_VERSION_MISMATCH) {
        const std::string text = "- version mismatch";
        if (game)
            game->showHudMessage(text);
        log(text);
    }
}

void Server::onMalformedPacket(int32_t peerIndex) {
    log("WARNING, malformed packet from peer index " + std::to_string(peerIndex));
    failClient(peerIndex, DISCONNECT_CONTENT_MISMATCH);
}

void Server::failClient(int32_t peerIndex, uint32_t reason) {
    log("failed, disconnect, reason=" + std::to_string(reason));
    if (ENetPeer* peer = getPeer(peerIndex))
        disconnectPeer(peer, reason);
}

void Server::disconnectPeer(ENetPeer* peer, uint32_t reason) {
    log("disconnecting");
    lastDisconnectReason = reason;
    onPeerGone(peer, reason, false);
    enet_peer_disconnect_now(peer, reason);
    peerMemoryFreed = true;
}

void Server::kick(int32_t kickedMachineId, const std::string& message) {
    (void)message;
    if (ENetPeer* peer = getPeer(kickedMachineId - 1))
        disconnectPeer(peer, DISCONNECT_KICKED);
}

void Server::acceptClient(int32_t peerIndex) {
    if (!isSlotOccupied(peerIndex))
        return;
    if (acceptedPeers.size() < peers.size())
        acceptedPeers.resize(peers.size(), false);
    acceptedPeers[size_t(peerIndex)] = true;
    Host::acceptClient(peerIndex);
}

bool Server::isAccepted(int32_t peerIndex) const {
    return peerIndex >= 0 && size_t(peerIndex) < acceptedPeers.size() && acceptedPeers[size_t(peerIndex)];
}

void Server::startProfileAuthentication(int32_t peerIndex, const std::string& name, const std::string& digest,
                                        const std::string& rid) {
    ProfileManager* profiles = game ? game->getProfileManager() : nullptr;
    ProfileServer::Client* service = profiles ? profiles->getProfileServer() : nullptr;
    if (!service) {
        log("ERROR, profile server doesn't exist but is attempted to be used");
        return;
    }
    const std::string hash = profiles->getProfileFileName(ProfileKey(name, -1));
    service->enqueueGetProfile(ProfileServer::GetProfileTask(peerIndex, hash, name, digest, rid, this));
    askedProfileService = true;
}

void Server::onGetProfileTaskDone(ProfileServer::GetProfileTask* task) {
    if (task)
        onProfileTaskDone(*task);
}

void Server::onProfileTaskDone(const ProfileServer::GetProfileTask& task) {
    const int32_t peerIndex = task.getPlayerId();
    LimitedLogScope lines(peerLines, peerIndex >= 0 ? size_t(peerIndex) : peers.size());
    const bool pending = isPendingUser(peerIndex, task.getUsername());
    if (!task.isSuccess()) {
        log("WARNING, profile server call failed, unreachable?");
        if (pending)
            failClient(peerIndex, DISCONNECT_PROFILE_SERVICE_UNREACHABLE);
        return;
    }
    if (!task.isOk()) {
        const int32_t result = task.getIssue() == ProfileServer::GetProfileTask::ISSUE_RID ? -2 : -1;
        if (pending)
            failClient(peerIndex, authResultToDisconnectReason(result, task.getDigest().empty()));
        return;
    }
    storeProfileAndAuthenticate(peerIndex, task.getUsername(), task.getDigest(), task.getRid(), task.getProfileText(),
                                task.getPersonText());
}

void Server::storeProfileAndAuthenticate(int32_t peerIndex, const std::string& name, const std::string& digest,
                                         const std::string& rid, const std::string& profileText,
                                         const std::string& personText) {
    if (!isPendingUser(peerIndex, name) || !game)
        return;
    ProfileManager* profiles = game->getProfileManager();
    const std::string folder = profiles->getProfilesFolder();
    // Both parse before either is written, so a bad answer leaves the stored
    // profile as it was.
    TiXmlDocument person;
    TiXmlDocument profile;
    if (folder.empty() || !parseDocument(person, personText, "profile server person") ||
        !parseDocument(profile, profileText, "profile server profile")) {
        log("WARNING, profile server answer unusable for " + printableText(name));
        failClient(peerIndex, DISCONNECT_PROFILE_SERVICE_UNREACHABLE);
        return;
    }
    const ProfileKey key(name, peerIndex + 1);
    if (!profiles->savePersonFile(key, person, folder, std::string()))
        log("WARNING, could not write the person of " + printableText(name));
    if (!profiles->saveProfileFile(key, profile, folder, std::string()))
        log("WARNING, could not write the profile of " + printableText(name));
    authenticateLocally(peerIndex, name, digest, rid);
}

bool Server::isPendingUser(int32_t peerIndex, const std::string& name) const {
    auto found = pendingUsers.find(peerIndex);
    return isSlotOccupied(peerIndex) && found != pendingUsers.end() && found->second.name == name;
}

void Server::handlePacket(Packet& packet, int32_t peerIndex) {
    int32_t type = -1;
    readInt32(packet.stream, type, false);
    switch (type) {
    case MESSAGE_AUTHENTICATION:
        // Answered once: a peer repeating it would have every repeat checked
        // and answered with the whole resource setup.
        if (standingOf(peerIndex).authenticated)
            refuseOutOfTurn(peerIndex, type);
        else
            handleAuthentication(packet, peerIndex);
        break;
    case MESSAGE_GAME_INPUT_STREAM:
        handleGameInput(packet, peerIndex);
        break;
    case MESSAGE_CONTROLS:
        handleControls(packet, peerIndex);
        break;
    default:
        break;
    }
}

PeerStanding& Server::standingOf(int32_t peerIndex) {
    if (standings.size() < peers.size())
        standings.resize(peers.size());
    return standings[size_t(peerIndex)];
}

void Server::logPlayerReports() {
    actionRate.reportEnded(rateReports, &reportMachines);
    // A player's drops are his doing: his report counts as his lines.
    for (size_t i = 0; i < rateReports.size() && i < reportMachines.size(); ++i) {
        LimitedLogScope lines(peerLines, size_t(std::max(reportMachines[i] - 1, 0)));
        log(rateReports[i]);
    }
    rateReports.clear();
    reportMachines.clear();
}

void Server::logReports() {
    for (const std::string& report : rateReports)
        log(report);
    rateReports.clear();
}

void Server::logConnect(uint32_t address, const std::string& text) {
    std::vector<std::string> reports;
    const bool written = connectLines.admit(address, reports);
    for (const std::string& report : reports)
        log(report);
    if (written)
        log(text);
}

void Server::refuseOutOfTurn(int32_t peerIndex, int32_t type) {
    log("WARNING, message " + std::to_string(type) + " out of turn from peer index " + std::to_string(peerIndex) +
        ", disconnecting");
    failClient(peerIndex, DISCONNECT_WRONG_DIGEST);
}

void Server::dropSilentPeers(float dt) {
    for (size_t i = 0; i < standings.size() && i < peers.size(); ++i) {
        PeerStanding& standing = standings[i];
        if (!peers[i])
            continue;
        if (hasJoined(i)) {
            standing.waited = 0.0f;
            continue;
        }
        standing.waited += dt;
        LimitedLogScope lines(peerLines, i);
        if (!standing.authenticated) {
            if (standing.waited < AUTHENTICATION_WAIT)
                continue;
            log("WARNING, no authentication from peer index " + std::to_string(i) + ", disconnecting");
            failClient(int32_t(i), DISCONNECT_WRONG_DIGEST);
        } else if (standing.waited >= JOIN_WAIT) {
            log("WARNING, no join from peer index " + std::to_string(i) + ", disconnecting");
            failClient(int32_t(i), DISCONNECT_KICKED);
        }
    }
}

bool Server::hasJoined(size_t peerIndex) const {
    if (!game)
        return false;
    const std::vector<UserInitData>& users = game->getUserInitData();
    const size_t machine = peerIndex + 1;
    return machine < users.size() && users[machine].isActive();
}

int32_t Server::countPeersFrom(uint32_t address) const {
    return int32_t(std::count_if(peers.begin(), peers.end(),
                                 [address](const ENetPeer* peer) { return peer && peer->address.host == address; }));
}

std::vector<WaitingPeer> Server::getWaitingPeers() const {
    std::vector<WaitingPeer> waiting;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (!peers[i] || hasJoined(i))
            continue;
        WaitingPeer peer;
        peer.machineId = int32_t(i) + 1;
        getPeerAddress(peer.machineId, peer.address, peer.port);
        const PeerStanding standing = i < standings.size() ? standings[i] : PeerStanding();
        peer.state = isAccepted(int32_t(i))     ? WaitingPeer::ACCEPTED
                     : standing.authenticated ? WaitingPeer::AUTHENTICATING
                                              : WaitingPeer::CONNECTED;
        peer.seconds = int32_t(standing.waited);
        waiting.push_back(peer);
    }
    return waiting;
}

void Server::handleAuthentication(Packet& packet, int32_t sender) {
    log("received client authentication packet");
    std::istream& in = packet.stream;
    uint32_t givenMachineId = 0;
    uint32_t version = 0;
    std::string name;
    std::string digest;
    uint64_t platformId = 0;
    int32_t unused = 0;
    std::string rid;
    readUnsigned(in, givenMachineId, false);
    readUnsigned(in, version, false);
    readString(in, name, false);
    readString(in, digest, false);
    readUInt64(in, platformId, false);
    readUInt8(in, unused, false);
    readString(in, rid, false);

    if (!checkAuthenticationHead(sender, givenMachineId, version, name.size()))
        return;
    const int32_t index = sender;
    const bool realm = game && game->getServerSettings().hasRealm();
    if (realm && (!isUpperCase(name) || name.size() > REALM_NAME_LIMIT)) {
        log("Client not accepted, username unacceptable, " + printableText(name));
        failClient(index, DISCONNECT_NAME_UNACCEPTABLE);
        return;
    }
    pendingUsers[index].name = name;
    restoreStanding(index, name);
    actionRate.bind(index + 1, standingOf(index).address, name);
    if (realm)
        startProfileAuthentication(index, name, digest, rid);
    else
        authenticateLocally(index, name, digest, rid);
}

bool Server::checkAuthenticationHead(int32_t sender, uint32_t givenMachineId, uint32_t version, size_t nameLength) {
    int64_t peerIndex = int64_t(givenMachineId) - 1;
    if (peerIndex < 0 || uint64_t(peerIndex) >= peers.size() || peerIndex != sender) {
        log("WARNING, invalid peer index = " + std::to_string(peerIndex) +
            ", machine id=" + std::to_string(givenMachineId));
        return false;
    }
    const int32_t index = int32_t(peerIndex);
    if (!peers[size_t(index)])
        return false;
    PeerStanding& standing = standingOf(index);
    standing.authenticated = true;
    // From here the wait is for its join.
    standing.waited = 0.0f;
    if (version != uint32_t(ContentTables::getGameVersion())) {
        log("Client not accepted, version mismatch, " + std::to_string(version));
        failClient(index, DISCONNECT_VERSION_MISMATCH);
        return false;
    }
    if (nameLength > NAME_LIMIT) {
        log("Client not accepted, username of " + std::to_string(nameLength) + " bytes");
        failClient(index, DISCONNECT_NAME_UNACCEPTABLE);
        return false;
    }
    return true;
}

void Server::handleGameInput(Packet& packet, int32_t sender) {
    // Real clients send game input only after their resource setup; before
    // it a peer has not shown any credentials.
    if (!isAccepted(sender)) {
        refuseOutOfTurn(sender, MESSAGE_GAME_INPUT_STREAM);
        return;
    }
    if (!game || !game->getGameInput())
        return;
    std::map<int32_t, int32_t> dropList;
    game->getGameInput()->replayMessage(packet.stream, sender + 1, dropList, &chatRate, &actionRate);
    dropClients(dropList);
}

void Server::dropClients(const std::map<int32_t, int32_t>& dropList) {
    for (const auto& drop : dropList) {
        log("Dropping client, machine id = " + std::to_string(drop.first) +
            " peer index = " + std::to_string(drop.first - 1));
        if (ENetPeer* peer = getPeer(drop.first - 1)) {
            log("disconnecting");
            disconnectPeer(peer, uint32_t(drop.second));
        }
    }
}

void Server::handleControls(Packet& packet, int32_t sender) {
    // Likewise controls: before the resource setup the peer has no soldier.
    if (!isAccepted(sender)) {
        refuseOutOfTurn(sender, MESSAGE_CONTROLS);
        return;
    }
    if (!game)
        return;
    std::istream& in = packet.stream;
    const std::vector<Character*>& users = game->getUserCharacters();
    const size_t senderMachine = size_t(sender) + 1;
    Character* user = senderMachine < users.size() ? users[senderMachine] : nullptr;

    int32_t characterCount = 0;
    readInt32(in, characterCount, false);
    for (int32_t i = 0; i < characterCount && !atEnd(in); ++i) {
        Character* character = nullptr;
        int32_t sequence = 0;
        Ogre::Vector3 position;
        Ogre::Vector3 previousPosition;
        std::string requests;
        readCharacterRef(in, character, game->getRegistry(), false);
        readUInt8(in, sequence, false);
        readVector3(in, position, false);
        readVector3(in, previousPosition, false);
        const bool own = character && character == user;
        bool overRate = false;
        const bool taken = readControlRequests(in, sender, own, requests, overRate);
        if (!taken && !overRate)
            continue;
        // A string over the rate still tells which input the client has
        // sent, as one refused for what it holds does.
        CharacterController* controller = character->getController();
        controller->setInputSequence(sequence);
        if (!taken || requests.empty())
            continue;
        if (!decodeWhole(*controller, requests))
            continue;
        character->applyClientPosition(position, previousPosition);
        // Relayed to the other clients in this step's peer state.
        writeString(controller->getRecordStream(), requests, false);
    }

    int32_t vehicleCount = 0;
    readInt32(in, vehicleCount, false);
    for (int32_t i = 0; i < vehicleCount && !atEnd(in); ++i) {
        Vehicle* vehicle = nullptr;
        std::string requests;
        readVehicleRef(in, vehicle, game->getRegistry(), false);
        const bool seated = vehicle && user && user->getVehicle() == vehicle;
        bool overRate = false;
        if (!readControlRequests(in, sender, seated, requests, overRate) || !seated || requests.empty())
            continue;
        if (!decodeWhole(*vehicle->getController(), requests))
            continue;
        writeString(vehicle->getController()->getRecordStream(), requests, false);
    }
}

bool Server::readControlRequests(std::istream& in, int32_t sender, bool wanted, std::string& requests,
                                 bool& overRate) {
    int32_t length = 0;
    readInt32(in, length, false);
    if (!in)
        return false;
    const size_t declared = length > 0 ? size_t(length) : 0;
    // A string cut short is nobody's input: nothing is charged for it.
    if (declared > size_t(bytesLeft(in))) {
        in.setstate(std::ios::failbit);
        return false;
    }
    bool taken = wanted;
    if (wanted && declared > MAX_CONTROL_REQUEST_BYTES) {
        log("WARNING, control requests of " + std::to_string(declared) + " bytes from peer index " +
            std::to_string(sender) + " refused");
        taken = false;
    } else if (wanted) {
        PeerStanding& standing = standingOf(sender);
        RateAllowance& relayed = standing.relayed;
        const double rate = RELAYED_CONTROL_BYTES_PER_SECOND;
        // What the sender sent while the server itself did not read is not
        // charged against the burst: it arrives together.
        relayed.refill(ingressClock(), RELAYED_CONTROL_BURST_BYTES + rate * unreadSeconds, rate);
        // Charged before it is decoded: a string refused for what it holds
        // has cost its reading all the same.
        if (!relayed.take(double(declared))) {
            log("WARNING, control requests from peer index " + std::to_string(sender) + " over " +
                std::to_string(int64_t(rate)) + " bytes a second refused");
            taken = false;
            overRate = true;
        }
    }
    requests.clear();
    if (!taken) {
        // Skipped in place: what is not used is not copied either.
        in.ignore(std::streamsize(declared));
        return false;
    }
    requests.resize(declared);
    if (declared > 0)
        in.read(&requests[0], std::streamsize(declared));
    return bool(in);
}

void Server::sendFrameState() {
    if (!game)
        return;
    peerStates.startFrame(ingressClock(), std::max(unreadSeconds, unreadForFrame));
    unreadForFrame = unreadSeconds;
    const std::vector<UserInitData>& users = game->getUserInitData();
    const std::vector<Character*>& userCharacters = game->getUserCharacters();
    for (size_t k = 0; k < peers.size(); ++k) {
        const size_t machine = k + 1;
        if (!peers[k] || machine >= users.size() || !users[machine].isActive() || machine >= userCharacters.size())
            continue;
        Character* user = userCharacters[machine];
        if (!user)
            continue;
        WorldBlock* block = user->getWorldBlock();
        if (game->isNoSimulation()) {
            nearCharacters = game->getRegistry().getCharacters();
            nearVehicles = game->getRegistry().getVehicles();
        } else {
            game->getBlockGrid().getCharactersNearBlock(block, nearCharacters, false);
            nearVehicles.clear();
            game->getBlockGrid().getVehiclesNearBlock(block, nearVehicles, -1.0f);
        }
        if (nearCharacters.empty())
            continue;
        StringOutput& out = frameStatePayload;
        out.reset();
        writeInt32(out, MESSAGE_CONTROLS);
        peerStates.writeCharacters(out, k, *user, nearCharacters);
        writeInt32(out, int32_t(nearVehicles.size()));
        for (Vehicle* vehicle : nearVehicles) {
            writeVehicleRef(out, vehicle);
            writeString(out, vehicle->getController()->getRecordStream().str(), true);
        }
        Faction* faction = game->getRegistry().getFaction(users[machine].faction_id);
        FactionController* factionController = faction ? faction->getController() : nullptr;
        writeString(out, factionController ? factionController->getStream().str() : std::string(), true);
        sendPayload(out.bytes().data(), out.bytes().size(), int32_t(k));
    }
    for (Character* character : game->getRegistry().getCharacters())
        character->getController()->clearRecording();
    for (Vehicle* vehicle : game->getRegistry().getVehicles())
        vehicle->getController()->clearRecordStream();
    for (const auto& entry : game->getRegistry().getFactions()) {
        if (FactionController* controller = entry.second ? entry.second->getController() : nullptr)
            controller->clearStream();
    }
}

void Server::sendInteractionStreams() {
    Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr;
    if (!interaction)
        return;
    const std::vector<UserInitData>& users = game->getUserInitData();
    const std::vector<Character*>& userCharacters = game->getUserCharacters();
    // Every peer's message carries the global events: they are read once.
    globalEvents = interaction->getGlobalStream().str();
    for (size_t k = 0; k < peers.size(); ++k) {
        const size_t machine = k + 1;
        // Every joined machine gets the global events and its own, also
        // before its soldier spawns; the block streams need a soldier.
        if (!peers[k] || machine >= users.size() || !users[machine].isActive())
            continue;
        Character* user = machine < userCharacters.size() ? userCharacters[machine] : nullptr;
        WorldBlock* block = user ? user->getWorldBlock() : nullptr;
        int32_t firstColumn = 0;
        int32_t firstRow = 0;
        int32_t lastColumn = -1;
        int32_t lastRow = -1;
        if (block) {
            int32_t column = 0;
            int32_t row = 0;
            block->getGridIndex(column, row);
            game->getBlockGrid().getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
        }
        StringOutput& out = streamsPayload;
        out.reset();
        writeInt32(out, MESSAGE_INTERACTION_STREAMS);
        const int32_t blocks = std::max(0, lastRow - firstRow + 1) * std::max(0, lastColumn - firstColumn + 1);
        writeInt32(out, blocks + 2);
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            for (int32_t c = firstColumn; c <= lastColumn; ++c)
                writeString(out, interaction->getBlockStream(game->getBlockGrid().getBlockIndexOf(c, r)).str(), true);
        }
        writeString(out, globalEvents, true);
        writeString(out, interaction->getPeerStreamText(int32_t(machine)), true);
        sendPayload(out.bytes().data(), out.bytes().size(), int32_t(k));
    }
    interaction->clearStreams();
}

void Server::sendCompleteSync() {
    if (!game)
        return;
    Packet packet;
    writeInt32(packet.stream, MESSAGE_COMPLETE_SYNC);
    game->writeCompleteSync(packet.stream);
    sendPacket(packet, -1);
}

void Server::sendCompleteSyncTo(int32_t toMachineId) {
    // Machine 0 is the server's own: its peer index would mean every peer.
    if (toMachineId < 1) {
        log("CHECK, invalid machine id " + std::to_string(toMachineId) + ", skipping complete sync");
        return;
    }
    if (!game || !isSlotOccupied(toMachineId - 1))
        return;
    Packet packet;
    writeInt32(packet.stream, MESSAGE_COMPLETE_SYNC);
    game->writeCompleteSync(packet.stream);
    sendPacket(packet, toMachineId - 1);
}

float Server::getPeerPing(int32_t ofMachineId) const {
    ENetPeer* peer = getPeer(ofMachineId - 1);
    if (!peer || size_t(ofMachineId - 1) >= traffic.size())
        return -1.0f;
    return float(peer->lastRoundTripTime) / 1000.0f;
}

std::string Server::getStatusText(int32_t ofMachineId) const {
    const int32_t peerIndex = ofMachineId - 1;
    if (peerIndex < 0 || size_t(peerIndex) >= peers.size())
        return std::string();
    ENetPeer* peer = peers[size_t(peerIndex)];
    if (!peer)
        return "Disconnected";
    if (size_t(peerIndex) >= traffic.size())
        return "ERROR: peer monitor off sync";
    return std::to_string(statusPing(peer->lastRoundTripTime)) + "ms";
}

std::string Server::getTrafficText() const {
    int64_t in = 0;
    int64_t out = 0;
    for (size_t i = 0; i < peers.size() && i < traffic.size(); ++i) {
        if (!peers[i])
            continue;
        in += int64_t(traffic[i].rateIn / 1000.0f);
        out += int64_t(traffic[i].rateOut / 1000.0f);
    }
    return std::to_string(in) + " / " + std::to_string(out);
}

}  // namespace Network
