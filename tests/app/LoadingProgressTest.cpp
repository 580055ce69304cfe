/*
 * Drives the progress gate with hand-picked elapsed times, so the throttling is checked without a
 * real clock, then sends reports from a mode through the application to a listener. The gate is
 * stateful: each call's verdict depends on the carry left by the calls before it. The last tests
 * check a plain mode's defaults and how long its particle system lives.
 */
#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/LoadingProgressGate.h"
#include "core/physics/ParticleSystem.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadingProgressGate, AboutTenReportsASecondAndCompletionAlwaysPasses) {
    LoadingProgressGate gate;
    // Calls 10 ms apart from the timer's start.
    EXPECT_FALSE(gate.admit("terrain", 0.1f, 0));
    EXPECT_FALSE(gate.admit("", 0.2f, 10));
    EXPECT_FALSE(gate.admit("blocks", 0.3f, 20));
    EXPECT_TRUE(gate.admit("", 1.0f, 30));
    // The text came with a refused call: refusal holds back the report, not the values it brought.
    EXPECT_EQ(gate.text(), "blocks");
    EXPECT_FLOAT_EQ(gate.fraction(), 1.0f);
    // The forced pass is paid for later: 30 ms elapsed less the 100 ms interval leaves -70.
    EXPECT_EQ(gate.carry(), -70);

    // Only the first report that reaches completion is forced.
    EXPECT_FALSE(gate.admit("", 1.0f, 100));
    // The debt counts against the elapsed time: 100 - 70 = 30 is refused, 170 - 70 = 100 passes
    // and clears it.
    EXPECT_TRUE(gate.admit("", 1.0f, 170));
    EXPECT_EQ(gate.carry(), 0);
}

TEST(LoadingProgressGate, ALateReportLetsTheNextThroughAtOnce) {
    struct Case {
        long elapsed;
        bool admitted;
        long carry;
    };
    // Rows share one gate, so their order matters. An admitted call leaves old carry + elapsed -
    // 100, at most 100: 150 leaves 50, the 0 after it passes and leaves -50, and 5000 leaves 100
    // rather than 4900. A refused call leaves the carry alone.
    const Case cases[] = {
        {99, false, 0}, {100, true, 0}, {150, true, 50}, {0, true, -50}, {149, false, -50}, {150, true, 0},
        {5000, true, 100}, {0, true, 0},
    };
    LoadingProgressGate gate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(gate.admit("", 0.5f, c.elapsed), c.admitted);
        EXPECT_EQ(gate.carry(), c.carry);
    }
}

TEST(LoadingProgressGate, EmptyTextAndNegativeFractionKeepThePreviousValues) {
    LoadingProgressGate gate;
    gate.admit("world", 0.25f, 0);
    gate.admit("", 0.5f, 0);
    EXPECT_EQ(gate.text(), "world");
    EXPECT_FLOAT_EQ(gate.fraction(), 0.5f);
    gate.admit("fog", -1.0f, 0);
    EXPECT_EQ(gate.text(), "fog");
    EXPECT_FLOAT_EQ(gate.fraction(), 0.5f);
}

class ReportingMode : public ApplicationMode {
public:
    using ApplicationMode::ApplicationMode;
    void init(const std::vector<std::string>& arguments) override {
        ApplicationMode::init(arguments);
        // Both reports pass empty text, so a text kept from an earlier report would surface in the
        // listener.
        reportLoadingProgress(this, "", 0.5f);
        reportLoadingProgress(this, "", 1.0f);
    }
};

class RecordingListener : public Application::PrepareListener {
public:
    void progress(float value, const std::string& text, float fraction) override {
        values.push_back(value);
        texts.push_back(text);
        fractions.push_back(fraction);
    }
    std::vector<float> values;
    std::vector<std::string> texts;
    std::vector<float> fractions;
};

TEST(LoadingProgress, NothingIsRecordedWithoutAListener) {
    Application app;
    ReportingMode mode(&app);
    reportLoadingProgress(&mode, "ghost", 0.7f);

    RecordingListener listener;
    app.prepareModeChange(&mode, &listener);
    ASSERT_FALSE(listener.texts.empty());
    EXPECT_NE(listener.texts.back(), "ghost");
    EXPECT_FLOAT_EQ(listener.fractions.back(), 1.0f);
    EXPECT_FLOAT_EQ(listener.values.back(), 0.1f);
    EXPECT_EQ(mode.state(), ApplicationMode::INITIALISED);
    // The listener is a local destroyed before the application, which must not keep its pointer.
    EXPECT_EQ(app.prepareListener(), nullptr);
}

TEST(ApplicationMode, DefaultsTakeInputAndQuitSetsTheState) {
    Application app;
    ApplicationMode mode(&app);
    EXPECT_EQ(mode.state(), ApplicationMode::CONSTRUCTED);
    EXPECT_TRUE(mode.keyPressed(KeyEvent()));
    EXPECT_TRUE(mode.mouseMoved(MouseEvent()));
    EXPECT_EQ(mode.applicationInputObject(), nullptr);
    mode.requestQuit();
    EXPECT_EQ(mode.state(), ApplicationMode::QUIT_REQUESTED);
}

TEST(ApplicationMode, OwnsAParticleSystemFromInitToUninit) {
    Application app;
    ApplicationMode mode(&app);
    EXPECT_EQ(mode.particleSystem(), nullptr);
    mode.init({});
    ASSERT_NE(mode.particleSystem(), nullptr);
    EXPECT_EQ(mode.particleSystem()->iterations(), 1);
    EXPECT_FLOAT_EQ(mode.particleSystem()->damping(), 0.8f);
    EXPECT_FALSE(mode.particleSystem()->restDetection());
    EXPECT_FLOAT_EQ(mode.particleSystem()->floorHeight(), -5000.0f);
    mode.uninit();
    EXPECT_EQ(mode.particleSystem(), nullptr);
    // A repeated uninit must be harmless and leave the pointer null.
    mode.uninit();
    EXPECT_EQ(mode.particleSystem(), nullptr);
}

}  // namespace
