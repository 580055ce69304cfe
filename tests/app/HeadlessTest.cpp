#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/HeadlessApplication.h"
#include "app/HeadlessIntro.h"
#include "app/HeadlessUpdater.h"
#include "core/Log.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/TempFolder.h"

#include <OgreHardwareBufferManager.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(HeadlessUpdater, ElapsedTimeNeverGoesBackwards) {
    struct Case {
        int64_t previous, current;
        float seconds;
    };
    // Clock readings in microseconds.
    const Case cases[] = {{100000, 108000, 0.008f},
                          {100000, 100000, 0.0f},
                          {100000, 90000, 0.0f},
                          {0, 5000000, 5.0f},
                          {100000, 116667, 0.016667f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(elapsedSeconds(c.previous, c.current), c.seconds) << c.previous << " " << c.current;
}

// Counts the fixed steps the frame loop runs.
class UpdaterStepCounter : public ApplicationMode {
public:
    using ApplicationMode::ApplicationMode;
    void update(float) override { ++steps; }
    int steps = 0;
};

// The updater on a clock the test moves: sleeps end when the test says, and
// the application's frame steps take the times the test gives them.
struct UpdaterOnFakeClock {
    UpdaterOnFakeClock() : counter(&app) { app.setActiveMode(&counter); }
    ~UpdaterOnFakeClock() { app.setActiveMode(nullptr); }

    // Runs frames until the given number have run; each sleep ends when
    // wake(deadline) says and adds what the frame before it cost.
    void run(int frames, const std::function<int64_t(int64_t deadline)>& wake) {
        HeadlessUpdater updater([this] { return now; },
                                [&, this](int64_t deadline) {
                                    if (sleeps > 0)
                                        givenSeconds += app.frameTime();
                                    deadlines.push_back(deadline);
                                    now = std::max(now, wake(deadline));
                                    if (++sleeps == frames)
                                        app.quit();
                                });
        updater.setApplication(&app);
        updater.run();
        givenSeconds += app.frameTime();
    }

    Application app;
    UpdaterStepCounter counter;
    int64_t now = 7654321;
    int sleeps = 0;
    double givenSeconds = 0.0;
    std::vector<int64_t> deadlines;
};

TEST(HeadlessUpdater, FramesOfOddLengthsLoseNoTime) {
    UpdaterOnFakeClock loop;
    const int64_t start = loop.now;
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return int64_t((seed >> 8) % below);
    };
    // Frames that cost up to 9.999 ms and sleeps that end up to 2.999 ms late,
    // in odd microseconds; one frame in 50 overruns two step lengths.
    loop.run(10000, [&](int64_t deadline) {
        const int64_t work = random(50) == 0 ? 35123 : random(9999);
        return std::max(loop.now + work, deadline) + random(2999);
    });
    const double wallSeconds = static_cast<double>(loop.now - start) / 1e6;
    ASSERT_GT(wallSeconds, 150.0);
    EXPECT_NEAR(loop.givenSeconds, wallSeconds, 1e-4);
    // Game time is wall time, up to the step the accumulator holds.
    EXPECT_NEAR(loop.counter.steps, wallSeconds * 60.0, 1.5) << wallSeconds;
}

TEST(HeadlessUpdater, SleepsUntilTheNextStepDeadline) {
    struct Case {
        const char* name;
        int64_t workUs;
    };
    // Frames that cost less than a step wake at every step deadline, 60 a
    // second; frames that overrun one wake at the first deadline after their
    // end, or at once when their end passed it.
    for (const Case& c : {Case{"quick frames", 700}, Case{"frames of a step and a half", 25000},
                          Case{"frames of nearly a step", 16000}}) {
        SCOPED_TRACE(c.name);
        UpdaterOnFakeClock loop;
        const int64_t start = loop.now;
        std::vector<int64_t> readings;
        loop.run(600, [&](int64_t deadline) {
            readings.push_back(loop.now);
            return std::max(loop.now + c.workUs, deadline);
        });
        ASSERT_EQ(loop.deadlines.size(), 600u);
        for (size_t k = 0; k < loop.deadlines.size(); ++k) {
            const int64_t deadline = loop.deadlines[k];
            const int64_t step = (deadline - start) * 60 / 1000000;
            const int64_t stepDeadline = start + step * 1000000 / 60;
            const int64_t nextDeadline = start + (step + 1) * 1000000 / 60;
            ASSERT_TRUE(deadline == stepDeadline || deadline == nextDeadline) << k << " " << deadline - start;
            ASSERT_GT(deadline, readings[k]) << k;
            ASSERT_LE(deadline, readings[k] + 16667) << k;
        }
        const double wallSeconds = static_cast<double>(loop.now - start) / 1e6;
        if (c.workUs < 16666) {
            EXPECT_NEAR(wallSeconds, 10.0, 1e-6);
        }
        EXPECT_NEAR(loop.counter.steps, wallSeconds * 60.0, 1.5) << wallSeconds;
    }
}

TEST(HeadlessIntro, ProgressPrintsLoadingWithCyclingDots) {
    Application app;
    auto console = std::make_unique<TestSupport::RecordingConsole>();
    const std::vector<std::string>& lines = console->lines;
    app.setConsole(std::move(console));
    HeadlessIntro intro(&app);
    for (int report = 0; report < 7; ++report)
        intro.progress(0.1f, "ignored", 0.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading....", "Loading",
                                               "Loading.", "Loading.."}));
}

// An 8-bit grey PNG of 2 x 2 pixels.
const unsigned char GREY_PNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x57, 0xdd, 0x52, 0xf8, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xd0, 0x30, 0x62, 0xb0, 0x71, 0x03, 0x00, 0x02, 0x54, 0x00,
    0xdd, 0xb1, 0x9f, 0x76, 0xc5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(HeadlessApplication, PlatformHasLogRootResourcesAndImageCodecs) {
    TestSupport::TempFolder folder(true);
    folder.write("media/grey.png", std::string(reinterpret_cast<const char*>(GREY_PNG), sizeof(GREY_PNG)));
    folder.write("media/models/readme.txt", "models");

    HeadlessApplication app;
    app.initPlatform();

    log("platform ready");
    std::string logText = "\n" + TestSupport::readFileText(folder.file("zkt_server.log"));
    EXPECT_NE(logText.find("\nplatform ready\n"), std::string::npos) << logText;

    ASSERT_NE(Ogre::Root::getSingletonPtr(), nullptr);
    EXPECT_EQ(Ogre::Root::getSingleton().getRenderSystem(), nullptr);
    EXPECT_NE(app.updater(), nullptr);

    Ogre::ResourceGroupManager& resources = Ogre::ResourceGroupManager::getSingleton();
    EXPECT_TRUE(resources.resourceExists("General", "grey.png"));
    EXPECT_TRUE(resources.resourceExists("General", "readme.txt"));

    Ogre::Image image;
    image.load("grey.png", "General");
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 2u);
    EXPECT_EQ(image.getFormat(), Ogre::PF_L8);

    app.shutdownPlatform();
    EXPECT_EQ(app.updater(), nullptr);

    // The server keeps the engine until the process ends; later tests in this
    // process set up their own.
    delete Ogre::HardwareBufferManager::getSingletonPtr();
    delete Ogre::Root::getSingletonPtr();
    delete Ogre::LogManager::getSingletonPtr();
}

}  // namespace
