/*
 * Ties the folders of a resource group to the lifetime of an object: the constructor notes whether
 * the group was already there, and the destructor uses that to choose between removing the folders
 * and destroying the group.
 */
#include "tests/support/ResourceGroup.h"

#include <OgreResourceGroupManager.h>

namespace TestSupport {

ResourceGroup::ResourceGroup(const std::string& name, const std::vector<std::string>& folders)
    : mName(name), mFolders(folders) {
    Ogre::ResourceGroupManager& manager = Ogre::ResourceGroupManager::getSingleton();
    // Must be asked before the group is created below, or every group would count as an existing
    // one.
    mExisted = manager.resourceGroupExists(name);
    if (!mExisted)
        manager.createResourceGroup(name);
    for (const std::string& folder : folders)
        manager.addResourceLocation(folder, "FileSystem", name, false);
    manager.initialiseResourceGroup(name);
}

ResourceGroup::~ResourceGroup() {
    // The pointer form gives null when the engine has already gone, in which case nothing is left
    // to undo.
    Ogre::ResourceGroupManager* manager = Ogre::ResourceGroupManager::getSingletonPtr();
    if (!manager || !manager->resourceGroupExists(mName))
        return;
    // A group the engine made itself ("General") stays; only our folders go.
    if (mExisted) {
        for (const std::string& folder : mFolders)
            manager->removeResourceLocation(folder, mName);
    } else {
        manager->destroyResourceGroup(mName);
    }
}

}  // namespace TestSupport
