/*
 * Runs a Game and its server list client against a local HTTP stub and checks which requests the
 * user list, the report timer and the client's end cause.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "progression/ServerInfo.h"
#include "progression/ServerListClient.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/HttpStub.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using TestSupport::HttpStub;

TEST(GameServerList, ReportsActiveUsersOnChangeAndEveryFiveMinutes) {
    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder(true);
    HttpStub stub;
    folder.write("config.xml", "<options><server_list_url>" + stub.url("list/") + "</server_list_url></options>");
    Application application;
    Game game(&application);
    GameTestAccess::addMachines(game, 4);
    std::vector<UserInitData>& users = GameTestAccess::userInitData(game);
    const char* names[] = {"host", "a", "x", "b"};
    for (size_t i = 0; i < users.size(); ++i)
        users[i].name = names[i];
    // Only a and b are active, so the report counts 2 and joins their names as "a, b", which is
    // a%2C%20b when encoded.
    users[1].setActive(true);
    users[3].setActive(true);
    EXPECT_EQ(game.countActiveUsers(), 2);

    // Without a client nothing is reported.
    game.updateServerListEntry();
    game.updateServerListReport(400.0f);

    game.createServerListClient();
    ServerListClient* client = GameTestAccess::serverListClient(game);
    ASSERT_NE(client, nullptr);
    // Registering is request 0, so the first update below is request 1.
    client->addServer(1240, "T", ServerInfo("m", 0, "Unknown", "1.70.3", true));
    ASSERT_TRUE(client->isRegistered());

    game.updateServerListEntry();
    ASSERT_TRUE(stub.waitForRequests(2, 10000));
    const std::string report = "/list/update_server.php?name=T&port=1240&current_players=2&player_names=a%2C%20b";
    EXPECT_EQ(stub.requests()[1].target, report);

    // 299 seconds send nothing and one more makes 300, which sends the same report again. The 400
    // seconds passed before the client existed do not count.
    game.updateServerListReport(299.0f);
    EXPECT_FALSE(stub.waitForRequests(3, 200));
    game.updateServerListReport(1.0f);
    ASSERT_TRUE(stub.waitForRequests(3, 10000));
    EXPECT_EQ(stub.requests()[2].target, report);

    game.destroyServerListClient();
    EXPECT_EQ(GameTestAccess::serverListClient(game), nullptr);
    // No waiting here: the removal request has to be out by the time destroyServerListClient
    // returns.
    ASSERT_EQ(stub.requests().size(), 4u);
    EXPECT_EQ(stub.requests()[3].target, "/list/remove_server.php?name=T&port=1240");
}
