/*
 * Puts damaged, deeply nested and cut-off replies through the server list and profile readers. The
 * first test alters texts from a growing corpus and hands each to readAll, which checks rules that
 * must hold for any input instead of exact results. The second repeats opening tags far beyond the
 * accepted depth, then shows that moderate nesting is still read. The last parses texts that end
 * inside a character straight from a guarded view.
 */
#include "app/HttpRequest.h"
#include "progression/ProfileServer.h"
#include "progression/ServerListClient.h"
#include "tests/support/GuardedText.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Feeds mutated service replies to the readers of server list and profile
// replies. The fixed seed keeps the run in the suite repeatable; a longer
// run sets ZKT_FUZZ_ITERATIONS (and ZKT_FUZZ_SEED for other inputs).

namespace {

const char* const SEEDS[] = {
    "<result><server last='0'><name>A</name><address>1.2.3.4</address><port>1240</port><map_id>m</map_id>"
    "<bots>3</bots><current_players>2</current_players><dedicated>1</dedicated><max_players>8</max_players>"
    "<realm>r</realm></server><server last=\"1\"><name/><max_players></max_players></server></result>",
    "<?xml version=\"1.0\"?><result><!-- c --><server><![CDATA[x]]><comment>a &amp; b</comment></server></result>",
    "<data ok=\"1\" issue=\"rid\"><person name=\"p\"><stats kills=\"1\"/></person><profile level=\"2\"/></data>",
    "<data ok='0'/>",
    // Once made the XML library read past the end of the text.
    "<?xmle=\"p\"><stats kills=\"1\"/></person version=\"1.0\"?><result><!-- c -->\xD6",
};

// Holds markup that opens or closes structures, and bytes that start a UTF-8 character without
// finishing it. The "\0" entry is an empty C string, which the insert step in mutated turns into a
// real zero byte.
const char* const FRAGMENTS[] = {"<", ">", "/>", "</", "<server>", "</server>", "<result>", "<data ok='1'>",
                                 "\"", "'", "&", "&#x41;", "&amp", "<!--", "-->", "<![CDATA[", "]]>", "<?",
                                 "=", " last='1'", "<person>", "<profile/>", "\0", "\xff\xfe", "\xD6", "\xE2\x82", "\xF0"};

// Returns 3000 when the variable is unset. Text that does not start with a number reads as 0, and
// the mutation loop then does not run.
size_t iterations() {
    const char* text = std::getenv("ZKT_FUZZ_ITERATIONS");
    return text ? std::strtoul(text, nullptr, 10) : 3000;
}

unsigned seed() {
    const char* text = std::getenv("ZKT_FUZZ_SEED");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : 20261214u;
}

// Applies one to six random edits to a copy of the input. It takes remainders of the raw generator
// output and uses no library distribution, so a seed gives the same edits with any standard
// library.
std::string mutated(std::mt19937& random, const std::string& input) {
    std::string text = input;
    int steps = 1 + int(random() % 6);
    for (int step = 0; step < steps; ++step) {
        // The position may equal the size: a text of 5 bytes gives 0 to 5. Insert, erase and
        // resize all accept the end position, while the byte overwrite below has to skip it.
        size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 5) {
        case 0:
            if (!text.empty() && at < text.size())
                text[at] = char(random() % 256);
            break;
        case 1: {
            const char* fragment = FRAGMENTS[random() % (sizeof(FRAGMENTS) / sizeof(FRAGMENTS[0]))];
            text.insert(at, fragment[0] ? std::string(fragment) : std::string(1, '\0'));
            break;
        }
        case 2:
            // Removes up to 15 bytes; erase stops at the end of the text by itself.
            text.erase(at, random() % 16);
            break;
        case 3:
            // The position is never beyond the size, so this can only shorten the text.
            text.resize(at);
            break;
        default: {
            // Splices a part of one seed into the text, so structures repeat.
            std::string other = SEEDS[random() % (sizeof(SEEDS) / sizeof(SEEDS[0]))];
            // No seed is empty, so the remainder is never taken by zero.
            size_t from = random() % other.size();
            text.insert(at, other.substr(from, random() % 64));
            break;
        }
        }
    }
    return text;
}

// Checks rules that hold for whatever the reply contains. A failed ASSERT leaves only this
// function, so a caller that wants to stop has to ask HasFatalFailure.
void readAll(const std::string& reply) {
    for (bool allServers : {true, false}) {
        std::vector<ServerListEntry> entries;
        bool lastPage = false;
        bool found = ServerListClient::readReply(reply, allServers, entries, lastPage);
        // The return value and the list must agree, and when not all servers are asked for, at
        // most one entry may come back.
        ASSERT_EQ(found, !entries.empty());
        ASSERT_TRUE(allServers || entries.size() <= 1);
    }
    ProfileServer::GetProfileTask task(1, "h", "u", "d", "r", nullptr);
    task.readReply(reply);
    ASSERT_TRUE(task.getIssue() >= 0 && task.getIssue() <= 2);
    // Issue 0 means that no data was read, so neither an ok flag nor a person text may accompany
    // it.
    ASSERT_TRUE(task.getIssue() != 0 || (!task.isOk() && task.getPersonText().empty()));
}

}  // namespace

TEST(ReplyReaderFuzz, MutatedRepliesAreReadWithoutFault) {
    TestSupport::LogCapture capture;
    std::mt19937 random(seed());
    std::vector<std::string> corpus(std::begin(SEEDS), std::end(SEEDS));
    size_t count = iterations();
    for (size_t i = 0; i < count; ++i) {
        std::string reply = mutated(random, corpus[random() % corpus.size()]);
        readAll(reply);
        if (HasFatalFailure()) {
            // Prints the reply, since the input that broke a rule is otherwise known only through
            // the seed and the number of rounds.
            ADD_FAILURE() << "reply: " << reply;
            return;
        }
        // Keep some mutants so that mutations build on each other.
        if (random() % 8 == 0 && reply.size() < 4096)
            corpus.push_back(reply);
    }
}

TEST(ReplyReaderFuzz, DeeplyNestedRepliesAreRefused) {
    TestSupport::LogCapture capture;
    // The third opening hides "/>" inside a quoted value, so a depth count that takes it for the
    // end of an empty element would miss the nesting. The last has a line break inside the tag.
    const std::vector<std::string> openings = {"<result>", "<data ok='1'><person>", "<a x='/>'>", "<a\n>"};
    for (const std::string& opening : openings) {
        std::string reply;
        for (int i = 0; i < 100000; ++i)
            reply += opening;
        readAll(reply);
        EXPECT_TRUE(capture.contains("ERROR, reply nested too deeply, ignored")) << opening;
        // Without this, the message from one opening would satisfy the check for the next.
        capture.clear();
    }
    // Nesting within the bound is read.
    std::string nested = "<data ok='1'><person>";
    // With data and person around them, the 200 elements make 202 levels, which must still be
    // accepted.
    for (int i = 0; i < 200; ++i)
        nested += "<a>";
    for (int i = 0; i < 200; ++i)
        nested += "</a>";
    nested += "</person></data>";
    ProfileServer::GetProfileTask task(1, "h", "u", "d", "r", nullptr);
    task.readReply(nested);
    EXPECT_TRUE(task.isOk());
    EXPECT_FALSE(task.getPersonText().empty());
}

TEST(ReplyReaderFuzz, RepliesEndingMidCharacterAreNeverReadPastTheirEnd) {
    TestSupport::LogCapture capture;
    for (const std::string& text : TestSupport::textsEndingMidCharacter()) {
        // The guarded copy is declared before the document and so outlives it, keeping the viewed
        // text valid for the whole parse.
        const TestSupport::GuardedText guarded(text);
        TiXmlDocument document;
        parseReplyDocument(document, guarded.view());
    }
}
