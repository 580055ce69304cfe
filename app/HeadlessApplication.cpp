/*
 * Sets up the engine, console and main loop of a server process. initPlatform goes from the log to
 * the engine root and then to the resources, since each builds on the one before; the console and
 * the updater are handed to the base class last. shutdownPlatform lets go of these two and leaves
 * the engine singletons standing.
 */
#include "app/HeadlessApplication.h"

#include "app/AppData.h"
#include "app/HeadlessConsole.h"
#include "app/HeadlessUpdater.h"
#include "core/Log.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>

#include <memory>

const char* const HeadlessApplication::LOG_FILE_NAME = "zkt_server.log";

namespace {

const char* const RESOURCE_GROUP = "General";

// Image codecs are plug-ins of the engine; the server needs the one that
// reads heightmaps and textures.
void loadImageCodecs(Ogre::Root& root) {
    const std::string plugin = std::string(ZKT_OGRE_PLUGIN_DIR) + "/Codec_FreeImage";
    try {
        root.loadPlugin(plugin);
    } catch (const Ogre::Exception& e) {
        // The failure is logged and start-up goes on.
        log("WARNING, image codec plug-in not loaded: " + e.getDescription());
    }
}

}  // namespace

void HeadlessApplication::initPlatform() {
    // The engine's objects are process-wide singletons; a second set-up in
    // the same process reuses them.
    std::string logPath = appData()->path(LOG_FILE_NAME);
    Ogre::LogManager* logManager = Ogre::LogManager::getSingletonPtr();
    if (!logManager)
        logManager = new Ogre::LogManager();
    // Made before Root, which would otherwise create a log manager of its own. As the default log,
    // this file also takes the engine's messages.
    Ogre::Log* serverLog = logManager->createLog(logPath, true, false, false);
    serverLog->setTimeStampEnabled(false);
    setFatalErrorLogPath(logPath);

    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!root) {
        root = new Ogre::Root("", "", "");
        loadImageCodecs(*root);
    }
    // Keeps vertex and index buffers in main memory, so meshes can load without a render system.
    if (!Ogre::HardwareBufferManager::getSingletonPtr())
        new Ogre::DefaultHardwareBufferManager();

    Ogre::ResourceGroupManager& resources = Ogre::ResourceGroupManager::getSingleton();
    resources.addResourceLocation("media", "FileSystem", RESOURCE_GROUP, false);
    resources.addResourceLocation("media/models", "FileSystem", RESOURCE_GROUP, false);
    resources.initialiseAllResourceGroups();

    auto console = std::make_unique<HeadlessConsole>();
    // The reader thread holds a pointer to the console; moving the unique_ptr afterwards leaves
    // the object at its address.
    console->start(this);
    setConsole(std::move(console));

    setUpdater(std::make_unique<HeadlessUpdater>());
}

void HeadlessApplication::shutdownPlatform() {
    setConsole(nullptr);
    setUpdater(nullptr);
}
