/*
 * Drives Application::frameStep with chosen frame times and checks how they become fixed steps.
 * Each frame adds its scaled time to an accumulator, and each step takes one STEP_LENGTH from it
 * and calls the active mode's update, with a tick on every second step and one frameUpdate in a
 * frame that stepped. The mode counts these calls for the tests to read. Two further tests cover
 * the argument list and the routing of commands.
 */
#include "app/Application.h"
#include "app/ApplicationMode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts what the frame loop hands to the active mode.
class CountingMode : public ApplicationMode {
public:
    using ApplicationMode::ApplicationMode;

    void frameUpdate(float) override { ++frameUpdates; }
    void preTick() override { ++preTicks; }
    void tick(float dt) override {
        ++ticks;
        tickLength = dt;
    }
    void update(float dt) override {
        ++updates;
        stepLength = dt;
        if (onUpdate)
            onUpdate(updates);
    }

    int frameUpdates = 0;
    int preTicks = 0;
    int ticks = 0;
    int updates = 0;
    float tickLength = 0.0f;
    float stepLength = 0.0f;
    std::function<void(int)> onUpdate;
};

struct FrameLoop : ::testing::Test {
    FrameLoop() : mode(&app) { app.setActiveMode(&mode); }
    // The mode is declared after the application and so destroyed before it; detaching it here
    // leaves the application no dangling pointer.
    ~FrameLoop() override { app.setActiveMode(nullptr); }

    Application app;
    CountingMode mode;
};

TEST_F(FrameLoop, AWholeSecondPendingRunsFiftyNineStepsAndKeepsOneStep) {
    // The 5 s count as 1 s: 59 steps use about 0.983 s and 0.0167 s stays pending. After its first
    // step a frame goes on only while more than one step length is pending.
    EXPECT_TRUE(app.frameStep(5.0f));

    EXPECT_EQ(app.stepsThisFrame(), 59);
    EXPECT_EQ(mode.updates, 59);
    // The tick timer starts at zero: steps 1, 3, ..., 59 tick.
    EXPECT_EQ(mode.ticks, 30);
    EXPECT_EQ(mode.preTicks, 30);
    EXPECT_EQ(mode.frameUpdates, 1);
    EXPECT_FLOAT_EQ(mode.stepLength, 0.016666668f);
    EXPECT_FLOAT_EQ(mode.tickLength, 0.033333335f);
    EXPECT_NEAR(app.stepAccumulator(), Application::STEP_LENGTH, 1e-5f);
}

TEST_F(FrameLoop, AnyPendingTimeRunsOneStepAndAFrameWithoutStepSkipsTheFrameUpdate) {
    app.frameStep(0.008f);
    EXPECT_EQ(mode.updates, 1);
    EXPECT_EQ(mode.ticks, 1);
    EXPECT_EQ(mode.frameUpdates, 1);
    EXPECT_NEAR(app.stepAccumulator(), 0.008f - Application::STEP_LENGTH, 1e-6f);

    // The first frame left about -0.0087 s, so another 0.008 s still ends below zero and no step
    // is due.
    app.frameStep(0.008f);
    EXPECT_EQ(app.stepsThisFrame(), 0);
    EXPECT_EQ(mode.updates, 1);
    EXPECT_EQ(mode.frameUpdates, 1);
    EXPECT_NEAR(app.stepAccumulator(), 0.016f - Application::STEP_LENGTH, 1e-6f);

    // Every second step ticks from then on.
    for (int frame = 0; frame < 40; ++frame)
        app.frameStep(0.008f);
    EXPECT_EQ(mode.ticks, (mode.updates + 1) / 2);
}

TEST_F(FrameLoop, StepsFollowRealTimeAtSixtyPerSecond) {
    for (int frame = 0; frame < 1250; ++frame)
        app.frameStep(0.008f);
    // 10 s of frames.
    EXPECT_NEAR(mode.updates, 600, 1);
}

TEST_F(FrameLoop, ATimeScaleOfZeroStopsTheSteps) {
    app.frameStep(0.008f);
    // The accumulator is below zero after the first step and a scale of zero adds nothing, so no
    // step falls due.
    app.setTimeScale(0.0f);
    for (int frame = 0; frame < 10; ++frame)
        app.frameStep(0.5f);
    EXPECT_EQ(mode.updates, 1);
    EXPECT_EQ(mode.frameUpdates, 1);
}

TEST_F(FrameLoop, QuitDuringAStepFinishesTheFrameThenStops) {
    mode.onUpdate = [this](int update) {
        if (update == 3)
            app.quit();
    };
    // A quit in step 3 does not cut the frame short: steps 4 and 5 still run, and the false result
    // then tells the caller to stop. The extra 0.001 s keeps rounding from costing the fifth step.
    EXPECT_FALSE(app.frameStep(5 * Application::STEP_LENGTH + 0.001f));
    EXPECT_EQ(mode.updates, 5);
    EXPECT_TRUE(app.isQuitting());
    EXPECT_EQ(mode.state(), ApplicationMode::QUIT_REQUESTED);
}

TEST_F(FrameLoop, StatisticsAreMeansOfSixtyFrames) {
    float stepSum = 0.0f;
    for (int frame = 0; frame < 59; ++frame) {
        app.frameStep(0.008f);
        stepSum += static_cast<float>(app.stepsThisFrame());
    }
    // The means stay at zero until the 60th frame completes a full set.
    EXPECT_FLOAT_EQ(app.meanFrameTime(), 0.0f);
    EXPECT_FLOAT_EQ(app.meanStepsPerFrame(), 0.0f);

    app.frameStep(0.008f);
    stepSum += static_cast<float>(app.stepsThisFrame());
    EXPECT_NEAR(app.meanFrameTime(), 0.008f, 1e-6f);
    EXPECT_FLOAT_EQ(app.meanStepsPerFrame(), stepSum / 60.0f);
    EXPECT_FLOAT_EQ(app.frameTime(), 0.008f);
}

TEST(Application, ArgumentsAreMatchedAsWholeWords) {
    Application app;
    app.arguments() = {"zkt_server", "verbose", "map=a", "verbose"};
    EXPECT_TRUE(app.hasArgument("verbose"));
    EXPECT_FALSE(app.hasArgument("map"));
    app.eraseArgument("verbose");
    // Only the first of two equal arguments is erased.
    EXPECT_EQ(app.arguments(), (std::vector<std::string>{"zkt_server", "map=a", "verbose"}));
    app.eraseArgument("missing");
    EXPECT_EQ(app.arguments().size(), 3u);
}

TEST(Application, ExecuteCommandGoesToTheActiveMode) {
    struct CommandMode : ApplicationMode {
        using ApplicationMode::ApplicationMode;
        void executeCommand(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    };
    Application app;
    CommandMode mode(&app);
    // No mode is active yet, so this command is dropped, not kept for later.
    app.executeCommand("status");
    app.setActiveMode(&mode);
    app.executeCommand("status");
    EXPECT_EQ(mode.lines, std::vector<std::string>{"status"});
    app.setActiveMode(nullptr);
}

}  // namespace
