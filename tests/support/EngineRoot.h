#pragma once

#include <memory>

namespace Ogre {
class DefaultHardwareBufferManager;
class Root;
}  // namespace Ogre

namespace TestSupport {

// The engine as the headless server runs it: a root with no plug-ins,
// configuration or log file of its own and the default hardware buffer
// manager, no render system. Create a LogCapture first: the root logs
// through the existing log manager. With the image codec the root reads and
// writes PNG images as the server does.
class EngineRoot {
public:
    explicit EngineRoot(bool imageCodec = false);
    ~EngineRoot();
    EngineRoot(const EngineRoot&) = delete;
    EngineRoot& operator=(const EngineRoot&) = delete;

private:
    std::unique_ptr<Ogre::Root> mRoot;
    std::unique_ptr<Ogre::DefaultHardwareBufferManager> mBufferManager;
};

}  // namespace TestSupport
