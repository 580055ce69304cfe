#pragma once

#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <string>

namespace TestSupport {

// Content files in a temporary folder, found through a resource group once
// published. Needs an EngineRoot.
class ContentPackage {
public:
    explicit ContentPackage(const std::string& group) : mGroup(group) {}

    void write(const std::string& name, const std::string& content) const { mFolder.write(name, content); }
    // The engine indexes a folder when it is added: publish after writing
    // (again after writing more).
    void publish() {
        mResources.reset();
        mResources = std::make_unique<ResourceGroup>(mGroup, std::vector<std::string>{mFolder.path()});
    }
    std::string file(const std::string& name) const { return mFolder.file(name); }

private:
    std::string mGroup;
    TempFolder mFolder;
    std::unique_ptr<ResourceGroup> mResources;
};

}  // namespace TestSupport
