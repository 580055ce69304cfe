#include "app/VersionCheck.h"

#include "app/HttpRequest.h"

#include <OgreString.h>

namespace {

// A longer reply is not a version text.
const size_t MAX_VERSION_LENGTH = 16;

}  // namespace

void VersionCheck::fetch() {
    HttpRequest request;
    if (!request.perform(mUrl, std::string(), mReceived))
        return;
    Ogre::StringUtil::trim(mReceived);
    mVersionText = mReceived.size() > MAX_VERSION_LENGTH ? "-1.0" : mReceived;
}
