#include "tests/support/EngineRoot.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreRoot.h>

namespace TestSupport {

EngineRoot::EngineRoot()
    : mRoot(std::make_unique<Ogre::Root>("", "", "")),
      mBufferManager(std::make_unique<Ogre::DefaultHardwareBufferManager>()) {}

EngineRoot::~EngineRoot() {
    mBufferManager.reset();
    mRoot.reset();
}

}  // namespace TestSupport
