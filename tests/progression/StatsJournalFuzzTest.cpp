/*
 * Starts from well-formed samples, hands mutated copies to the stats and journal readers, and then
 * uses and writes back what the XML readers took in, so that bad state left by a read shows up
 * too. There are no expectations on values: a run passes when it gets through.
 */
#include "core/XmlUtil.h"
#include "game/Game.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Mutated stats elements, journal elements and binary stats records through
// their readers: nothing may crash, hang or allocate from a count read.

namespace {

const char* const STATS =
    "<stats kills='5' deaths='1' time_played='12.500000' player_kills='1' teamkills='3'>"
    "<monitor name='kill combo'><entry combo='3' count='2'/><entry combo='8' count='1'/></monitor>"
    "<monitor name='death streak' longest_death_streak='4'/><monitor/><monitor/><monitor/>"
    "<monitor><award name_hint='Kill combo 5x' count='2'/></monitor><monitor><award count='3'/></monitor>"
    "</stats>";
const char* const JOURNAL =
    "<journal><completed_entry key='start'/><completed_entry key='destroy/pickup/enemy'/></journal>";

}  // namespace

TEST(StatsJournalFuzz, StatsAndJournalElements) {
    TestSupport::LogCapture capture;
    Game game(nullptr);
    TestSupport::fuzzBytes({STATS, JOURNAL}, 7201u, 600, [&](const std::string& text) {
        TiXmlDocument document;
        // Text that does not parse or has no root is dropped, since the readers are handed the
        // root element.
        if (!parseDocument(document, text, "fuzz") || !document.RootElement())
            return;
        // The same document is read at two versions, each time into fresh stats.
        for (int32_t version : {58, 118}) {
            UserStats stats(0, true, &game);
            stats.readXml(document.RootElement(), version);
            TiXmlElement written("stats");
            stats.writeXml(&written);
            stats.onKill(nullptr, false);
            (void)stats.getScore();
        }
        Journal journal;
        journal.setGame(&game);
        journal.addEntry("start", JournalEntry());
        journal.start();
        // The root goes to this reader whichever sample it came from, so stats elements reach the
        // journal too. The start entry was added first so that a completed key can meet a known
        // entry.
        journal.readCompleted(document.RootElement());
        TiXmlElement written("journal");
        // The call after this one asks for index -1 when no entry was completed.
        journal.writeCompleted(&written);
        (void)journal.getCompletedEntry(journal.getCompletedEntryCount() - 1);
    });
}

TEST(StatsJournalFuzz, BinaryRecords) {
    Game game(nullptr);
    UserStats source(0, true, &game);
    // Some kills and a death give the records more than zeros to mutate.
    for (int i = 0; i < 4; ++i)
        source.onKill(nullptr, false);
    source.onDeath(false);
    std::stringstream full;
    source.writeStream(full);
    std::stringstream summary;
    source.writeSummaryStream(summary);
    TestSupport::fuzzBytes({full.str(), summary.str()}, 7202u, 2000, [&](const std::string& bytes) {
        UserStats stats(0, true, &game);
        std::istringstream in(bytes);
        stats.readStream(in);
        // A second stream over the same bytes lets the summary reader begin at the first byte too,
        // and it reads into stats already filled by the full reader.
        std::istringstream shortIn(bytes);
        stats.readSummaryStream(shortIn);
    });
}
