/*
 * Checks how the words a program is started with become settings: the MTU limit, the metagame pipe
 * paths and the server address to connect to. Each test walks a table of word lists and compares
 * the results exactly. Where log lines matter, a new capture is made for each case, so that lines
 * of an earlier case do not count. The MTU limit is a global that the call changes, while the
 * other helpers write into strings or a word list handed to them.
 */
#include "app/Networking.h"
#include "app/StartupWords.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Words = std::vector<std::string>;

TEST(StartupWords, MtuLimitComesFromTheWord) {
    struct Case {
        Words words;
        int limit;
        std::string logged;
    };
    // Text that is no number gives 576, yet 576 is no lower bound, since 10 passes unchanged. A
    // leading zero does not mean octal: 010 is 10, not 8. Without the word the limit becomes 1350
    // and nothing is logged.
    const Case cases[] = {
        {{"zkt_server", "max_mtu=abc"}, 576, "max_mtu: 576"},
        {{"zkt_server", "max_mtu=1200"}, 1200, "max_mtu: 1200"},
        {{"zkt_server", "max_mtu=010"}, 10, "max_mtu: 10"},
        {{"zkt_server"}, 1350, ""},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture logCapture;
        // No case expects 4096, so a call that left the limit alone would fail, even in the case
        // without the word.
        networkMtuLimit = 4096;
        applyMtuLimitWord(c.words);
        // The last word labels a failure, so no case may have an empty word list.
        EXPECT_EQ(networkMtuLimit, c.limit) << c.words.back();
        if (c.logged.empty())
            EXPECT_TRUE(logCapture.lines().empty());
        else
            EXPECT_EQ(logCapture.lines(), Words({c.logged}));
    }
}

TEST(StartupWords, MetaGamePipePathsComeFromTheMetaGameFile) {
    TestSupport::TempFolder folder(true);
    folder.write("only_in.xml", "<metagame><interface in='/tmp/a'/></metagame>");
    folder.write("both.xml", "<metagame><interface in='/tmp/a' out='/tmp/b'/></metagame>");
    struct Case {
        Words words;
        std::string readPath;
        std::string writePath;
        Words logged;
    };
    // Named pipes need both paths. With only "in" given, both results are empty, although the log
    // still shows the path that was read; the missing "out" is not filled from the defaults.
    const Case cases[] = {
        {{"pipes"},
         "/tmp/zkt_server_in",
         "/tmp/zkt_server_out",
         {"using metagame: in=/tmp/zkt_server_in, out=/tmp/zkt_server_out", "-- using named pipes"}},
        {{"pipes", "metagame=only_in.xml"},
         "",
         "",
         {"using metagame: in=/tmp/a, out=", "-- using anonymous pipes"}},
        {{"pipes", "metagame=both.xml"},
         "/tmp/a",
         "/tmp/b",
         {"using metagame: in=/tmp/a, out=/tmp/b", "-- using named pipes"}},
        // A folder is no metagame file: the defaults stay.
        {{"pipes", "metagame=" + folder.path()},
         "/tmp/zkt_server_in",
         "/tmp/zkt_server_out",
         {"using metagame: in=/tmp/zkt_server_in, out=/tmp/zkt_server_out", "-- using named pipes"}},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture logCapture;
        // Neither path is expected to be "x", so this shows that both are overwritten, also when
        // the result is empty.
        std::string readPath = "x";
        std::string writePath = "x";
        readMetaGamePipePaths(c.words, readPath, writePath);
        EXPECT_EQ(readPath, c.readPath) << c.words.back();
        EXPECT_EQ(writePath, c.writePath) << c.words.back();
        EXPECT_EQ(logCapture.lines(), c.logged);
    }
}

TEST(StartupWords, ConnectWordsAreAppendedAndChecked) {
    initNetworking();
    struct Case {
        Words words;
        Words result;
    };
    // A full address and port adds two words and keeps the original ones. Without a port, or with
    // 99999, which is above 65535, the list ends up unchanged. A server_port of -1 removes the
    // address word too, while 65535, the highest port, is kept.
    const Case cases[] = {
        {{"zkt_server", "+connect", "10.0.0.1:1234"},
         {"zkt_server", "+connect", "10.0.0.1:1234", "server_address=10.0.0.1", "server_port=1234"}},
        {{"zkt_server", "+connect", "10.0.0.1"}, {"zkt_server", "+connect", "10.0.0.1"}},
        {{"zkt_server", "+connect"}, {"zkt_server", "+connect"}},
        {{"+connect", "somehost:99999", "verbose"}, {"+connect", "somehost:99999", "verbose"}},
        {{"server_port=-1", "server_address=127.0.0.1", "verbose"}, {"verbose"}},
        {{"server_port=65535", "server_address=127.0.0.1"}, {"server_port=65535", "server_address=127.0.0.1"}},
    };
    for (const Case& c : cases) {
        // Both calls edit the list in place, so they get a copy of the constant case. Appending
        // goes first so that the check also sees the words just added.
        Words words = c.words;
        appendConnectWords(words);
        checkServerAddressWords(words);
        EXPECT_EQ(words, c.result) << c.words.back();
    }
    shutdownNetworking();
}
