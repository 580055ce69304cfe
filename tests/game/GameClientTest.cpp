#include "game/Game.h"

#include "app/Application.h"
#include "app/ChatLog.h"
#include "app/Packages.h"
#include "app/commands/CommandParser.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/GameBinding.h"
#include "items/Weapon.h"
#include "network/Client.h"
#include "network/GameInput.h"
#include "network/ObjectReferences.h"
#include "network/Packet.h"
#include "network/Server.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/RecordingVisualManager.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/SurfaceRegistry.h"
#include "world/WorldBlock.h"

#include <tinyxml.h>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using TestSupport::LogCapture;

namespace {

// A server serviced on a thread of its own while the game's start of a
// client blocks the test's thread.
template <typename ServerType>
class GameClientThreadedServer {
public:
    GameClientThreadedServer() : thread([this] { run(); }) {}
    ~GameClientThreadedServer() {
        stop = true;
        thread.join();
        server.releaseAll();
    }
    int32_t port() const { return server.getBoundPort(); }

private:
    void run() {
        server.init(nullptr);
        while (!stop) {
            server.update(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ServerType server;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Greets every peer with a peer index no machine can have.
class GameClientBadWelcomeServer : public TestSupport::TestServer {
public:
    void onConnected(int32_t peerIndex) override {
        Network::Packet packet;
        writeInt32(packet.stream, Network::MESSAGE_WELCOME);
        writeInt32(packet.stream, 300);
        sendPacket(packet, peerIndex);
    }
};

// The start_tester command on a game that is offline, with its printed
// lines collected.
struct GameClientTester : ::testing::Test {
    GameClientTester() {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        console = recording.get();
        application.setConsole(std::move(recording));
    }
    std::vector<std::string> test(int32_t port) {
        console->lines.clear();
        Commands::GameBinding binding(game);
        CommandParser parser(&binding);
        parser.registerCommands(&game);
        parser.execute("start_tester " + std::to_string(port) + " 127.0.0.1");
        return console->lines;
    }

    LogCapture capture;
    TestSupport::TempFolder folder{true};
    Application application;
    Game game{&application};
    TestSupport::RecordingConsole* console = nullptr;
};

TEST_F(GameClientTester, FindsARunningServerReachable) {
    std::vector<std::string> lines;
    {
        // Stopped before the log is read: its thread logs as well.
        GameClientThreadedServer<TestSupport::TestServer> server;
        lines = test(server.port());
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Server is reachable");
    EXPECT_TRUE(capture.contains("start client"));
    EXPECT_TRUE(capture.contains("Welcome received, our peer index at server = 0, machine id = 1"));
    // The tester never authenticates.
    EXPECT_FALSE(capture.contains("sending authentication data for server"));
    EXPECT_FALSE(game.isOnline());
    EXPECT_FALSE(game.isSlaveMode());
    EXPECT_EQ(game.getClientReconnectDelay(), 2.0f);
}

TEST_F(GameClientTester, APeerWithABadWelcomeIsUnreachableAndTheProgramGoesOn) {
    std::vector<std::string> lines;
    {
        // Stopped before the log is read: its thread logs as well.
        GameClientThreadedServer<GameClientBadWelcomeServer> server;
        lines = test(server.port());
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Server not reachable");
    EXPECT_TRUE(capture.contains("invalid machine id 301"));
    EXPECT_TRUE(capture.contains("onDisconnected, reason=2"));
    EXPECT_FALSE(game.isOnline());
}

TEST(GameClientStop, StoppingAClientReleasesEverySoldierAndAsksForADelay) {
    TestSupport::SoldierKit kit;
    Fighter* first = kit.makeSoldier();
    Fighter* second = kit.makeSoldier(kit.makePerson(5, 5));
    std::vector<Character*>& characters = GameTestAccess::characters(kit.game);
    characters = {first, second};
    kit.game.setNetworkHost(new Network::Client());
    EXPECT_TRUE(kit.game.isClient());
    kit.game.switchClientModes();
    EXPECT_TRUE(kit.game.isSlaveMode());
    first->getController()->clearRecording();
    second->getController()->clearRecording();

    kit.game.stopOnline(false);
    EXPECT_FALSE(kit.game.isOnline());
    EXPECT_FALSE(kit.game.isClient());
    EXPECT_FALSE(kit.game.isSlaveMode());
    EXPECT_EQ(kit.game.getClientReconnectDelay(), 2.0f);
    // The neutral controls, as the controller itself records them.
    CharacterController neutral;
    neutral.setRecording(true);
    neutral.neutraliseControls();
    EXPECT_EQ(first->getController()->getRecordStream().str(), neutral.getRecordStream().str());
    EXPECT_EQ(second->getController()->getRecordStream().str(), neutral.getRecordStream().str());
    // The modes stay as the client left them.
    EXPECT_TRUE(first->getController()->isRecording());
    EXPECT_FALSE(kit.game.isApplyingVehicleControls());

    // The next start with the delay flag waits the delay out and clears it.
    ClientSettings settings;
    settings.server_address = "127.0.0.1";
    settings.server_port = 9;
    kit.game.startClient(settings, false, true);
    EXPECT_EQ(kit.game.getClientReconnectDelay(), -1.0f);
    EXPECT_TRUE(kit.game.isClient());
    kit.game.stopOnline(false);
    characters.clear();
}

// The project's client, noting the kind and requested byte of every object
// update before it reads it.
class GameClientUpdateObserver : public Network::Client {
public:
    struct Update {
        int32_t kind;
        bool requested;
    };
    void handlePacket(Network::Packet& packet, int32_t peerIndex) override {
        const std::string payload = packet.stream.str();
        if (payload.size() >= 6 && payload.compare(0, 4, std::string("\x01\0\0\0", 4)) == 0)
            updates.push_back({int32_t(uint8_t(payload[4])), payload[5] != 0});
        Network::Client::handlePacket(packet, peerIndex);
    }
    size_t count(int32_t kind, bool requested) const {
        return size_t(std::count_if(updates.begin(), updates.end(), [&](const Update& update) {
            return update.kind == kind && update.requested == requested;
        }));
    }

    std::vector<Update> updates;
};

// A server game and a client game of the same content in one process,
// each prepared as the application prepares a game.
struct GameClientSession : ::testing::Test {
    GameClientSession() {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        console = recording.get();
        app.setConsole(std::move(recording));
    }
    ~GameClientSession() override {
        for (Game* game : {&otherClientGame, &clientGame, &serverGame}) {
            game->stopOnline(false);
            if (game->getBlockGrid().getWorld())
                game->uninit();
        }
        clearSurfaceRegistry();
    }
    // With the package's soldier model, as the soldiers pass of a full
    // start loads it, so that the joining player's soldier can spawn (its
    // faction's group 0 has none: the player plays the first group that has).
    void prepare(Game& game) {
        game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
        game.preInit();
        app.prepareModeChange(&game, &listener);
        TestSupport::RecordingVisualManager* visuals = new TestSupport::RecordingVisualManager();
        delete GameTestAccess::visualManager(game);
        GameTestAccess::visualManager(game) = visuals;
        TiXmlDocument model;
        TiXmlDocument animations;
        ASSERT_TRUE(loadDocument(model, findResourcePath("soldier.xml", ContentTables::getSessionResourceGroup())));
        ASSERT_TRUE(loadDocument(animations,
                                 findResourcePath("soldier_animations.xml", ContentTables::getSessionResourceGroup())));
        game.getContent().loadModel("soldier", model, animations);
    }
    Network::Server* startServer() {
        ServerSettings settings;
        settings.server_port = 0;
        settings.max_players = 4;
        settings.register_in_serverlist = false;
        serverGame.startServer(settings, true, true);
        return dynamic_cast<Network::Server*>(serverGame.getNetworkHost());
    }
    // Makes the game a client of the running server as the game's start of
    // a client does, without waiting, with a client that notes its updates.
    GameClientUpdateObserver* join(Game& game, const std::string& name, int32_t factionId = 0) {
        ClientSettings settings;
        settings.server_address = "127.0.0.1";
        settings.server_port = dynamic_cast<Network::Server*>(serverGame.getNetworkHost())->getBoundPort();
        settings.user.name = name;
        settings.user.faction_id = factionId;
        auto* client = new GameClientUpdateObserver();
        client->init(&game);
        client->setSettings(settings);
        game.setNetworkHost(client);
        game.switchClientModes();
        client->start();
        return client;
    }
    // The lines a console command of the server game prints.
    std::vector<std::string> serverCommand(const std::string& line) {
        console->lines.clear();
        Commands::GameBinding binding(serverGame);
        CommandParser parser(&binding);
        parser.registerCommands(&serverGame);
        parser.execute(line);
        return console->lines;
    }
    // One 30 Hz step of every prepared game, two updates each.
    void step() {
        for (Game* game : {&serverGame, &clientGame, &otherClientGame}) {
            if (!game->getBlockGrid().getWorld())
                continue;
            game->update(STEP);
            game->update(STEP);
            game->tick(2.0f * STEP);
        }
    }
    bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            step();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static constexpr float STEP = 1.0f / 60.0f;

    struct Listener : Application::PrepareListener {
        void progress(float, const std::string&, float) override {}
    };

    LogCapture capture;
    TestSupport::GameWorkingFolder workingFolder;
    TestSupport::EngineRoot root{true};
    TestSupport::ResourceGroup general{"General", {"media"}};
    Application app;
    Game serverGame{&app};
    Game clientGame{&app};
    Game otherClientGame{&app};
    Listener listener;
    TestSupport::RecordingConsole* console = nullptr;
};

TEST_F(GameClientSession, ClientJoinsAServerOfTheSameContentOverTheLoopback) {
    prepare(serverGame);
    prepare(clientGame);
    ServerSettings serverSettings;
    serverSettings.server_port = 0;
    serverSettings.max_players = 4;
    serverSettings.register_in_serverlist = false;
    serverGame.startServer(serverSettings, true, true);
    auto* server = dynamic_cast<Network::Server*>(serverGame.getNetworkHost());
    ASSERT_NE(server, nullptr);

    ClientSettings clientSettings;
    clientSettings.server_address = "127.0.0.1";
    clientSettings.server_port = server->getBoundPort();
    clientSettings.user.name = "PLAYER";
    clientGame.startClient(clientSettings, false, false);
    ASSERT_TRUE(clientGame.isClient());
    EXPECT_TRUE(clientGame.isSlaveMode());
    EXPECT_EQ(clientGame.getNetworkHost()->getContentHash(), server->getContentHash());

    ASSERT_TRUE(stepUntil([&] { return capture.contains("Complete sync packet received"); }));
    EXPECT_TRUE(capture.contains("Resource setup received"));
    EXPECT_TRUE(capture.contains("Client accepted"));
    EXPECT_TRUE(capture.contains("Setting init data, machine id = 1"));
    EXPECT_FALSE(capture.containsText("game resource content mismatch"));
    EXPECT_EQ(clientGame.getLocalMachineId(), 1);
    EXPECT_FALSE(clientGame.getNetworkHost()->isTerminated());
    EXPECT_EQ(server->countConnectedPeers(), 1);

    // The snapshot gave the client the server's bases, owners included, and
    // only soldiers the server has.
    ASSERT_EQ(clientGame.getRegistry().getGovernAreas().size(), serverGame.getRegistry().getGovernAreas().size());
    for (size_t i = 0; i < serverGame.getRegistry().getGovernAreas().size(); ++i)
        EXPECT_EQ(clientGame.getRegistry().getGovernAreas()[i]->getOwnerId(),
                  serverGame.getRegistry().getGovernAreas()[i]->getOwnerId())
            << i;
    for (const Character* character : clientGame.getRegistry().getCharacters()) {
        const auto& own = serverGame.getRegistry().getCharacters();
        EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const Character* other) {
            return other->getPersonId() == character->getPersonId();
        })) << character->getPersonId();
    }
    // Every user record, in machine id order: the server's own slot and the
    // joined player's.
    const std::vector<UserInitData>& sent = serverGame.getUserInitData();
    const std::vector<UserInitData>& read = clientGame.getUserInitData();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(read.size(), sent.size());
    for (size_t id = 0; id < sent.size(); ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(read[id].isActive(), sent[id].isActive());
        EXPECT_EQ(read[id].name, sent[id].name);
        EXPECT_EQ(read[id].faction_id, sent[id].faction_id);
    }
    EXPECT_TRUE(read[1].isActive());
    EXPECT_EQ(read[1].name, "PLAYER");
}

// A server and a client of one map in one process: each numbers its own map
// objects, so that the ids a peer names objects by agree, and each game's
// teardown counts only the objects it leaves alive.
TEST_F(GameClientSession, EachGameNumbersItsMapObjectsAndItsTeardownCountsOnlyItsOwn) {
    prepare(serverGame);
    prepare(clientGame);
    ASSERT_NE(startServer(), nullptr);
    join(clientGame, "PLAYER");
    ASSERT_TRUE(stepUntil([&] { return capture.contains("Complete sync packet received"); }));
    const std::vector<StaticObject*>& own = serverGame.getRegistry().getStaticObjects();
    const std::vector<StaticObject*>& theirs = clientGame.getRegistry().getStaticObjects();
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(theirs.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(theirs[i]->getId(), own[i]->getId()) << i;

    capture.clear();
    clientGame.stopOnline(false);
    clientGame.uninit();
    EXPECT_TRUE(capture.contains("check = 0"));
    capture.clear();
    serverGame.stopOnline(false);
    serverGame.uninit();
    EXPECT_TRUE(capture.contains("check = 0"));
}

TEST_F(GameClientSession, AClientWithASoldierGetsTheObjectUpdateItAsksForAtOnce) {
    prepare(serverGame);
    prepare(clientGame);
    ASSERT_NE(startServer(), nullptr);
    GameClientUpdateObserver* client = join(clientGame, "PLAYER");
    ASSERT_TRUE(stepUntil([&] { return clientGame.getPlayerCharacter() != nullptr; }));
    EXPECT_FALSE(capture.containsText("CHECK"));
    EXPECT_EQ(client->count(0, true), 0u);

    // Answered within a few steps, well before the next scheduled update
    // of this client (every 2 s).
    client->updates.clear();
    clientGame.getGameInput()->requestObjectUpdate(clientGame.getLocalMachineId(), false);
    for (int32_t round = 0; round < 8 && client->count(0, true) == 0; ++round) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(client->count(0, true), 1u);
    EXPECT_EQ(client->count(0, false), 0u);
    EXPECT_FALSE(client->isTerminated());
    EXPECT_NE(clientGame.getPlayerCharacter(), nullptr);
}

TEST_F(GameClientSession, AJoinedPlayersChatReachesTheServersChatLogAndTheOtherClients) {
    prepare(serverGame);
    prepare(clientGame);
    prepare(otherClientGame);
    ASSERT_NE(startServer(), nullptr);
    join(clientGame, "PLAYER");
    ASSERT_TRUE(stepUntil([&] { return clientGame.getPlayerCharacter() != nullptr; }));
    join(otherClientGame, "OTHER");
    // The other client knows the speaker once its records name him.
    ASSERT_TRUE(stepUntil([&] {
        return otherClientGame.getPlayerCharacter() && otherClientGame.getUserInitData().size() == 3;
    }));
    ASSERT_EQ(otherClientGame.getLocalMachineId(), 2);

    auto said = [](const Game& game) {
        const auto& entries = game.getChatLog()->entries();
        return size_t(std::count_if(entries.begin(), entries.end(), [](const ChatLogEntry& entry) {
            return entry.text == "hold the bridge";
        }));
    };
    clientGame.getGameInput()->chat(1, clientGame.getPlayerCharacter(), "hold the bridge", 0, false);
    ASSERT_TRUE(stepUntil([&] { return said(otherClientGame) > 0; }));
    EXPECT_EQ(said(otherClientGame), 1u);
    for (const ChatLogEntry& entry : otherClientGame.getChatLog()->entries())
        if (entry.text == "hold the bridge") {
            EXPECT_EQ(entry.sender, "PLAYER");
        }
    // The speaker's own line is not echoed back to him.
    EXPECT_EQ(said(clientGame), 0u);
    const std::vector<std::string> lines = serverCommand("chat_log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("PLAYER> hold the bridge\n"), std::string::npos) << lines.back();
}

// The demo map's battle runs on the server; a player joins it, plays, talks
// and leaves, while a second client that sends a broken input is dropped.
TEST_F(GameClientSession, APlayerJoinsTheRunningBattlePlaysAndLeaves) {
    prepare(serverGame);
    prepare(clientGame);
    prepare(otherClientGame);
    Network::Server* server = startServer();
    ASSERT_NE(server, nullptr);
    // The battle runs by itself first: squads spawn at the bases.
    for (int32_t round = 0; round < 150; ++round) {
        serverGame.update(STEP);
        serverGame.update(STEP);
        serverGame.tick(2.0f * STEP);
    }
    ASSERT_GT(serverGame.getRegistry().getPersons().size(), 0u);

    const int32_t side = 1;
    GameClientUpdateObserver* client = join(clientGame, "PLAYER", side);
    ASSERT_TRUE(stepUntil([&] { return clientGame.getPlayerCharacter() != nullptr; }));
    EXPECT_TRUE(capture.contains("Resource setup received"));
    EXPECT_TRUE(capture.contains("Client accepted"));
    EXPECT_FALSE(capture.containsText("game resource content mismatch"));
    EXPECT_EQ(client->getContentHash(), server->getContentHash());
    EXPECT_TRUE(capture.contains("Complete sync packet received"));

    // The player's soldier stands in a base of the side it joined.
    Character* soldier = serverGame.getUserCharacters()[1];
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getFactionId(), side);
    const GovernArea* base = soldier->getWorldBlock() ? soldier->getWorldBlock()->getGovernArea() : nullptr;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getOwnerId(), side);
    Character* mine = clientGame.getPlayerCharacter();
    EXPECT_EQ(mine->getPersonId(), soldier->getPersonId());

    // The updates move the AI soldiers around him.
    std::map<int32_t, Ogre::Vector3> seen;
    for (const Character* character : clientGame.getRegistry().getCharacters())
        if (character != mine && !character->isDead())
            seen[character->getPersonId()] = character->getPosition();
    ASSERT_FALSE(seen.empty());
    const size_t updatesBefore = client->count(0, false);
    ASSERT_TRUE(stepUntil([&] {
        for (const Character* character : clientGame.getRegistry().getCharacters()) {
            auto found = seen.find(character->getPersonId());
            if (found != seen.end() && character->getPosition().distance(found->second) > 1.0f)
                return client->count(0, false) > updatesBefore;
        }
        return false;
    }));

    // Controls: he walks, and the server's soldier with him.
    const Ogre::Vector3 start = soldier->getPosition();
    mine->getController()->setMoveDirection(Ogre::Vector3::UNIT_X);
    for (int32_t round = 0; round < 60; ++round)
        step();
    mine->getController()->setMoveDirection(Ogre::Vector3::ZERO);
    for (int32_t round = 0; round < 15; ++round)
        step();
    EXPECT_GT(Ogre::Vector2(soldier->getPosition().x - start.x, soldier->getPosition().z - start.z).length(), 2.0f);
    EXPECT_LT(mine->getPosition().distance(soldier->getPosition()), 2.5f);

    // He fires: the server's soldier spends a round and its bullet flies;
    // the client sees his own bullet leave the rifle and land.
    Weapon* rifle = soldier->getCurrentWeapon();
    ASSERT_NE(rifle, nullptr);
    const int32_t loaded = rifle->getMagazineCount();
    ASSERT_GT(loaded, 0);
    auto flying = [](const Game& game, const Character* shooter) {
        const auto& bullets = game.getRegistry().getBullets();
        return std::any_of(bullets.begin(), bullets.end(),
                           [&](const Bullet* bullet) { return bullet->getOwner() == shooter->getPerson(); });
    };
    bool serverShot = false;
    bool clientShot = false;
    // Up over whatever stands beside him, such as a vehicle of his base: a
    // bullet that strikes within its first step is never seen flying.
    const Ogre::Vector3 target = soldier->getPosition() + Ogre::Vector3(30.0f, 30.0f, 0.0f);
    mine->getController()->fire(true, target);
    ASSERT_TRUE(stepUntil([&] {
        serverShot = serverShot || flying(serverGame, soldier);
        clientShot = clientShot || flying(clientGame, mine);
        return rifle->getMagazineCount() < loaded && serverShot && clientShot;
    }));
    mine->getController()->fire(false, Ogre::Vector3::ZERO);
    ASSERT_TRUE(stepUntil([&] { return !flying(clientGame, mine) && !flying(serverGame, soldier); }));

    // A second client whose game input does not inflate is dropped with the
    // content reason; the player plays on.
    GameClientUpdateObserver* intruder = join(otherClientGame, "INTRUDER", side);
    ASSERT_TRUE(stepUntil([&] { return otherClientGame.getPlayerCharacter() != nullptr; }));
    std::string input(4, '\0');
    input[0] = char(Network::MESSAGE_GAME_INPUT_STREAM);
    input += std::string("\x05\0\0\0\x09\x01", 6);
    std::string envelope = Network::compressPayload(input.data(), input.size());
    // The length field claims a byte more than the payload holds.
    envelope[0] = char(envelope[0] + 1);
    ENetPeer* peer = intruder->getServerPeer();
    ASSERT_NE(peer, nullptr);
    enet_peer_send(peer, 0, enet_packet_create(envelope.data(), envelope.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(peer->host);
    // The game lets go of its ended client, which logs the reason.
    ASSERT_TRUE(stepUntil([&] { return !otherClientGame.isOnline(); }));
    EXPECT_TRUE(capture.contains("onDisconnected, reason=" + std::to_string(Network::DISCONNECT_CONTENT_MISMATCH)));
    EXPECT_TRUE(capture.contains("WARNING, malformed packet from peer index 1"));
    EXPECT_FALSE(client->isTerminated());
    const size_t updatesThen = client->count(0, false) + client->count(1, false);
    ASSERT_TRUE(stepUntil([&] { return client->count(0, false) + client->count(1, false) > updatesThen; }));

    // A chat line the console's chat log shows.
    clientGame.getGameInput()->chat(1, mine, "bridge is ours", 0, false);
    ASSERT_TRUE(stepUntil([&] {
        const auto& entries = serverGame.getChatLog()->entries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const ChatLogEntry& entry) { return entry.text == "bridge is ours"; });
    }));
    std::vector<std::string> lines = serverCommand("chat_log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("PLAYER> bridge is ours\n"), std::string::npos) << lines.back();
    lines = serverCommand("player_list");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("PLAYER") != std::string::npos; }));

    // He leaves: the list no longer names him, and his soldier goes.
    const int32_t personId = soldier->getPersonId();
    clientGame.stopOnline(false);
    ASSERT_TRUE(stepUntil([&] { return !serverGame.getUserInitData()[1].isActive(); }));
    lines = serverCommand("player_list");
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("PLAYER") != std::string::npos; }));
    EXPECT_EQ(serverGame.getUserCharacters()[1], nullptr);
    for (const Character* character : serverGame.getRegistry().getCharacters())
        if (character->getPersonId() == personId) {
            EXPECT_TRUE(character->isDead());
        }
    for (const std::string& line : capture.lines())
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
}

TEST(GameClientPeerState, TheLocalSoldierIsReconciledOnlyAfterTheConnectedWait) {
    TestSupport::SoldierKit kit;
    Game& game = kit.game;
    Network::Client* client = game.createClient();
    ASSERT_NE(client, nullptr);
    game.switchClientModes();
    TestSupport::FakePeers fake(1);
    client->adoptServerPeer(fake[0]);
    client->onConnected(0);
    auto deliver = [&](const std::string& payload) {
        Network::Packet packet(payload);
        client->handlePacket(packet, 0);
    };
    std::ostringstream welcome;
    writeInt32(welcome, Network::MESSAGE_WELCOME);
    writeInt32(welcome, 0);
    deliver(welcome.str());
    std::ostringstream setup;
    writeInt32(setup, Network::MESSAGE_RESOURCE_SETUP);
    writeString(setup, game.getContent().getMapResourceLocation(), true);
    writeUnsigned(setup, 0);
    writeString(setup, game.getContent().getCustomMapConfig(), true);
    writeUnsigned(setup, 0);
    writeUnsigned(setup, 0);
    writeString(setup, client->getContentHash(), true);
    deliver(setup.str());
    ASSERT_EQ(client->getMachineId(), 1);

    // The player's soldier, made after the setup reset the battle.
    GameTestAccess::addMachines(game, 2);
    Fighter* soldier = kit.makeSoldier();
    GameTestAccess::characters(game).push_back(soldier);
    kit.setPlayer(soldier);
    game.setUserCharacter(1, soldier);
    ASSERT_TRUE(game.isLocalUserCharacter(soldier));
    std::ostringstream peerState;
    writeInt32(peerState, Network::MESSAGE_CONTROLS);
    writeInt32(peerState, 1);
    writeVector3(peerState, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    writeCharacterRef(peerState, soldier);
    writeUInt8(peerState, 5);
    writeString(peerState, std::string("\x01\x01", 2), true);
    writeInt32(peerState, 0);
    writeString(peerState, std::string(), true);

    const size_t before = soldier->getReceivedPositions().size();
    deliver(peerState.str());
    EXPECT_EQ(soldier->getReceivedPositions().size(), before);
    client->update(Network::Client::CONNECTED_WAIT + 0.1f);
    deliver(peerState.str());
    ASSERT_EQ(soldier->getReceivedPositions().size(), before + 1);
    EXPECT_EQ(soldier->getReceivedPositions().front(), Ogre::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(client->isTerminated());
    client->dropServerPeer();
    game.stopOnline(false);
    GameTestAccess::characters(game).clear();
}

}  // namespace
