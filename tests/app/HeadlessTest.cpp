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

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(HeadlessUpdater, ElapsedTimeNeverGoesBackwards) {
    struct Case {
        unsigned long previous, current;
        float seconds;
    };
    const Case cases[] = {{100, 108, 0.008f}, {100, 100, 0.0f}, {100, 90, 0.0f}, {0, 5000, 5.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(elapsedSeconds(c.previous, c.current), c.seconds) << c.previous << " " << c.current;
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
