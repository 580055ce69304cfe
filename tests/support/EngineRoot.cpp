/*
 * Starts an Ogre root and then its buffer manager, and takes them down in the reverse order.
 */
#include "tests/support/EngineRoot.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreRoot.h>

#include <string>

namespace TestSupport {

EngineRoot::EngineRoot(bool imageCodec)
    : mRoot(std::make_unique<Ogre::Root>("", "", "")),
      mBufferManager(std::make_unique<Ogre::DefaultHardwareBufferManager>()) {
    if (imageCodec)
        mRoot->loadPlugin(std::string(ZKT_OGRE_PLUGIN_DIR) + "/Codec_FreeImage");
}

EngineRoot::~EngineRoot() {
    // The buffer manager goes first, while the root still exists.
    mBufferManager.reset();
    mRoot.reset();
}

}  // namespace TestSupport
