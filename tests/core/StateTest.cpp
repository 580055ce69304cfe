/*
 * Checks how a tree of State objects switches, ends, names and streams its active sub states. The
 * tests build a small tree of recording states, drive it through the root and compare the shared
 * journal of hook calls with the exact order expected. Before sub states are changed the root is
 * entered with callEnter, and the journal is cleared after the set-up so that the set-up's own
 * calls stay out of the comparison. Status and active pointer are checked beside the journal,
 * because the hooks alone do not show what the base class has stored.
 */
#include "core/State.h"
#include "core/TextException.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records its hooks into a journal shared by the whole tree.
class RecordingState : public State {
public:
    RecordingState(std::string label, std::vector<std::string>& journal)
        : mLabel(std::move(label)), mJournal(journal) {}

    // The parent takes the child over as a unique_ptr, so the raw pointer handed back does not own
    // it. The child writes to the parent's journal, which keeps one order of calls across all
    // levels.
    RecordingState* add(const std::string& label) {
        return addSubState(std::make_unique<RecordingState>(label, mJournal));
    }

    // The entry is written before the base class runs, so an outer state appears ahead of the
    // inner ones it asks. With refuseEnd set the base class is not called at all, and the state
    // stays RUNNING.
    void requestEnd() override {
        mJournal.push_back("request " + mLabel);
        if (refuseEnd)
            return;
        State::requestEnd();
    }
    // The status is noted as it stands during the hook: the tests expect 0 here and RUNNING once
    // the change has returned.
    void onEnter() override { mJournal.push_back("enter " + mLabel + " status " + std::to_string(status())); }
    void update(float dt) override {
        // std::to_string writes a float with six decimals, so 0.25 appears as 0.250000.
        mJournal.push_back("update " + mLabel + " " + std::to_string(dt));
        if (endInUpdate)
            end();
    }
    void onExit() override { mJournal.push_back("exit " + mLabel); }

    bool refuseEnd = false;
    bool endInUpdate = false;

private:
    std::string mLabel;
    // A reference, so the journal has to outlive every state that writes to it.
    std::vector<std::string>& mJournal;
};

using Journal = std::vector<std::string>;

std::string bytesOf(State& state) {
    std::ostringstream out;
    state.serialize(out);
    return out.str();
}

// The order of the members matters: root needs the journal, the pointers need root, and
// destruction in reverse order keeps the journal alive until the states are gone. Adding order
// sets the indices: a is 0 and b is 1 under root, b0 is 0 and b1 is 1 under b.
struct Tree {
    Journal journal;
    RecordingState root{"root", journal};
    RecordingState* a = root.add("a");
    RecordingState* b = root.add("b");
    RecordingState* b0 = b->add("b0");
    RecordingState* b1 = b->add("b1");
};

}  // namespace

TEST(State, ChangeExitsTheOldSubStateBeforeEnteringAndRunningTheNewOne) {
    Tree tree;
    tree.root.callEnter();
    tree.root.changeSubState(tree.a, 0.5f, false);
    tree.journal.clear();

    // One call does the whole switch: a is asked to end, then exited, and b is entered and given
    // its first update with the same 0.25.
    tree.root.changeSubState(tree.b, 0.25f, false);
    EXPECT_EQ((Journal{"request a", "exit a", "enter b status 0", "update b 0.250000"}), tree.journal);
    EXPECT_EQ(tree.b, tree.root.activeSubState());
    EXPECT_EQ(State::RUNNING, tree.b->status());
    EXPECT_EQ(State::INACTIVE, tree.a->status());

    // The same target again only runs it.
    tree.journal.clear();
    tree.root.changeSubState(tree.b, 0.5f, false);
    EXPECT_EQ((Journal{"update b 0.500000"}), tree.journal);
}

TEST(State, RefusingSubStateKeepsRunningUntilItEnds) {
    Tree tree;
    tree.root.callEnter();
    tree.root.changeSubState(tree.a, 0.0f, false);
    tree.a->refuseEnd = true;
    tree.journal.clear();

    // A refused change spends its time step on the old sub state: a gets the update with 1.0, and
    // b is not entered.
    tree.root.changeSubState(tree.b, 1.0f, false);
    EXPECT_EQ((Journal{"request a", "update a 1.000000"}), tree.journal);
    EXPECT_EQ(tree.a, tree.root.activeSubState());
    EXPECT_EQ(State::INACTIVE, tree.b->status());

    // Named again once the old one gives way, the switch happens.
    tree.a->refuseEnd = false;
    tree.journal.clear();
    tree.root.changeSubState(tree.b, 1.0f, false);
    EXPECT_EQ((Journal{"request a", "exit a", "enter b status 0", "update b 1.000000"}), tree.journal);
}

TEST(State, ForceRestartsNoneEndsAndSelfEndingSubStateIsExitedAtOnce) {
    Tree tree;
    tree.root.callEnter();
    tree.root.changeSubState(tree.a, 0.0f, false);
    tree.journal.clear();

    // Without force, naming the active sub state would only run it, as the first test shows; with
    // force it is ended, exited and entered afresh.
    tree.root.changeSubState(tree.a, 0.5f, true);
    EXPECT_EQ((Journal{"request a", "exit a", "enter a status 0", "update a 0.500000"}), tree.journal);

    tree.journal.clear();
    // A null target ends the active sub state and runs nothing in its place; with none active, the
    // second such call touches no hook.
    tree.root.changeSubState(nullptr, 0.5f, false);
    EXPECT_EQ((Journal{"request a", "exit a"}), tree.journal);
    EXPECT_EQ(nullptr, tree.root.activeSubState());
    tree.journal.clear();
    tree.root.changeSubState(nullptr, 0.5f, false);
    EXPECT_TRUE(tree.journal.empty());

    // The exit follows the update within the same change, so no ended sub state is left active
    // when the call returns.
    tree.a->endInUpdate = true;
    tree.root.changeSubState(tree.a, 0.5f, false);
    EXPECT_EQ((Journal{"enter a status 0", "update a 0.500000", "exit a"}), tree.journal);
    EXPECT_EQ(nullptr, tree.root.activeSubState());
}

TEST(State, RequestEndAndExitWorkFromTheInnermostStateOutwards) {
    Tree tree;
    RecordingState* leaf = tree.b0->add("leaf");
    tree.root.callEnter();
    tree.root.changeSubState(tree.b, 0.0f, false);
    tree.b->changeSubState(tree.b0, 0.0f, false);
    tree.b0->changeSubState(leaf, 0.0f, false);
    tree.journal.clear();

    // The requests are noted on the way in, from root to leaf. A state ends only when its active
    // sub state has ended, which the refusing leaf at the end of this test shows.
    tree.root.requestEnd();
    EXPECT_EQ((Journal{"request root", "request b", "request b0", "request leaf"}), tree.journal);
    for (State* state : std::vector<State*>{&tree.root, tree.b, tree.b0, leaf})
        EXPECT_EQ(State::ENDED, state->status());

    tree.journal.clear();
    // Exits run the other way round, leaf first, so an outer state is still there while its inner
    // ones leave.
    tree.root.callExit();
    EXPECT_EQ((Journal{"exit leaf", "exit b0", "exit b", "exit root"}), tree.journal);
    for (State* state : std::vector<State*>{&tree.root, tree.b, tree.b0, leaf})
        EXPECT_EQ(State::INACTIVE, state->status());
    EXPECT_EQ(nullptr, tree.root.activeSubState());

    // A refusing leaf keeps its whole path running.
    tree.root.callEnter();
    tree.root.changeSubState(tree.b, 0.0f, false);
    tree.b->changeSubState(tree.b0, 0.0f, false);
    tree.b0->changeSubState(leaf, 0.0f, false);
    leaf->refuseEnd = true;
    tree.root.requestEnd();
    for (State* state : std::vector<State*>{&tree.root, tree.b, tree.b0, leaf})
        EXPECT_EQ(State::RUNNING, state->status());
}

TEST(State, AssignsPathNames) {
    Tree tree;
    tree.root.setName("root");
    // A name is the parent's name plus the index among its children: b0, the first child of the
    // second child, becomes root/1/0.
    tree.root.assignPathNames();
    EXPECT_EQ("root/0", tree.a->name());
    EXPECT_EQ("root/1", tree.b->name());
    EXPECT_EQ("root/1/0", tree.b0->name());
    EXPECT_EQ("root/1/1", tree.b1->name());
    EXPECT_EQ(1, tree.root.indexOfSubState(tree.b));
    // Only direct children are searched, so the grandchild b0 is not found.
    EXPECT_EQ(-1, tree.root.indexOfSubState(tree.b0));
    EXPECT_EQ(nullptr, tree.root.subStateAt(2));
    EXPECT_EQ(nullptr, tree.root.subStateAt(-1));
}

TEST(State, ActivePathTravelsAsIndexAndStatusPerLevel) {
    Tree tree;
    tree.root.callEnter();
    tree.root.changeSubState(tree.b, 0.0f, false);
    tree.b->changeSubState(tree.b0, 0.0f, false);
    const std::string bytes = bytesOf(tree.root);
    // Two bytes per level, the active index and then the status: 01 01 for root with b, 00 01 for
    // b with b0, FF 01 for b0 with none. The length 6 is spelled out because the text holds a zero
    // byte.
    EXPECT_EQ(std::string("\x01\x01\x00\x01\xFF\x01", 6), bytes);

    Tree copy;
    copy.root.callEnter();
    // The copy starts on another path, a, so that reading has something to leave.
    copy.root.changeSubState(copy.a, 0.0f, false);
    copy.journal.clear();
    std::istringstream in(bytes);
    copy.root.unserialize(in, false);
    // The old path is left through the reading state's own exit; nothing is
    // entered: the statuses come from the stream.
    EXPECT_EQ((Journal{"exit a", "exit root"}), copy.journal);
    EXPECT_EQ(copy.b, copy.root.activeSubState());
    EXPECT_EQ(copy.b0, copy.b->activeSubState());
    EXPECT_EQ(nullptr, copy.b0->activeSubState());
    EXPECT_EQ(State::RUNNING, copy.root.status());
    EXPECT_EQ(State::RUNNING, copy.b->status());
    EXPECT_EQ(State::RUNNING, copy.b0->status());
    EXPECT_EQ(bytes, bytesOf(copy.root));
    EXPECT_EQ(static_cast<std::streamoff>(bytes.size()), static_cast<std::streamoff>(in.tellg()));
}

TEST(State, NoActiveSubStateReadsBackAsNoneAndSkippingChangesNothing) {
    Tree idle;
    idle.root.callEnter();
    EXPECT_EQ(std::string("\xFF\x01", 2), bytesOf(idle.root));

    Tree tree;
    tree.root.callEnter();
    tree.root.changeSubState(tree.a, 0.0f, false);
    tree.journal.clear();

    // Skipping consumes the same bytes and leaves pointers and statuses.
    std::istringstream skipped(std::string("\x01\x02\x00\x02\xFF\x02\x07", 7));
    // The stream names b, then b0, then none, each with status 2. Six bytes are read, the seventh
    // stays unread, and root keeps a and RUNNING.
    tree.root.unserialize(skipped, true);
    EXPECT_TRUE(tree.journal.empty());
    EXPECT_EQ(tree.a, tree.root.activeSubState());
    EXPECT_EQ(State::RUNNING, tree.root.status());
    EXPECT_EQ(State::INACTIVE, tree.b->status());
    EXPECT_EQ(6, skipped.tellg());

    std::istringstream none(std::string("\xFF\x00", 2));
    tree.root.unserialize(none, false);
    EXPECT_EQ((Journal{"exit a", "exit root"}), tree.journal);
    EXPECT_EQ(nullptr, tree.root.activeSubState());
    EXPECT_EQ(State::INACTIVE, tree.root.status());
}

// The index is a signed byte: 80 is -128, FE is -2, and 02 lies one past b. Only FF, which is -1,
// means none. Skipping checks the index as well.
TEST(State, UnknownSubStateIndexFailsTheStream) {
    const std::string cases[] = {std::string("\x80\x01", 2), std::string("\xFE\x01", 2),
                                 std::string("\x02\x01", 2)};
    for (const std::string& bytes : cases) {
        for (bool skip : {false, true}) {
            TestSupport::LogCapture capture;
            Tree tree;
            tree.root.setName("root");
            std::istringstream in(bytes);
            tree.root.unserialize(in, skip);
            EXPECT_TRUE(in.fail());
            // The status byte 01 behind the bad index is not taken over.
            EXPECT_EQ(tree.root.status(), State::INACTIVE);
            // The cast through signed char gives -128 for 80 on platforms where plain char is
            // unsigned too.
            const int32_t index = static_cast<signed char>(bytes[0]);
            EXPECT_TRUE(capture.contains("ERROR, unserializing soldier state, state not found for id " +
                                         std::to_string(index) + " id: root"));
        }
    }
}

TEST(State, RunningWithoutActiveSubStateIsFatal) {
    TestSupport::LogCapture capture;
    Tree tree;
    EXPECT_THROW(tree.root.runActive(0.0f), TextException);
    EXPECT_TRUE(capture.contains("CHECK: running state, bad active sub state"));
}
