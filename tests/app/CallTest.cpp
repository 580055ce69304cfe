/*
 * Checks calls that are stored first and run later on a target supplied at that point. Each test
 * holds the call through its base type, runs it on a local Target and reads back what that object
 * recorded.
 */
#include "app/Call.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Target {
    std::string received;
    int32_t calls = 0;
    bool flag1 = false;
    bool flag2 = false;

    void load(const std::string& name) {
        received = name;
        ++calls;
    }
    int32_t start(std::string name, bool a, bool b) {
        received = name;
        flag1 = a;
        flag2 = b;
        ++calls;
        // A result other than void, so that the call wrapper has something to discard.
        return 7;
    }
};

}  // namespace

TEST(Call, Call1CopiesItsArgumentAndRunsOnTheTargetGivenLater) {
    std::string name = "battle3.save";
    std::unique_ptr<DeferredCall<Target>> call =
        std::make_unique<Call1<std::string, void, Target>>(&Target::load, name);
    // Changing the variable before the call runs shows that the stored argument is a copy, not a
    // reference.
    name = "changed";
    Target target;
    EXPECT_EQ(0, target.calls);
    call->call(target);
    EXPECT_EQ("battle3.save", target.received);
    EXPECT_EQ(1, target.calls);
}

TEST(Call, Call3RunsWithAllArgumentsAndDropsTheResult) {
    std::unique_ptr<DeferredCall<Target>> call =
        std::make_unique<Call3<std::string, bool, bool, int32_t, Target>>(&Target::start, "srv",
                                                                           true, false);
    Target target;
    call->call(target);
    EXPECT_EQ("srv", target.received);
    EXPECT_TRUE(target.flag1);
    EXPECT_FALSE(target.flag2);
    EXPECT_EQ(1, target.calls);
}

TEST(Call, TheBaseCallDoesNothing) {
    // The base type can be created directly, and running it leaves the target untouched.
    DeferredCall<Target> call;
    Target target;
    call.call(target);
    EXPECT_EQ(0, target.calls);
}
