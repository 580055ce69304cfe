#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// A resource group over the given folders, in order, initialised; removed
// again when the object goes away (an existing group such as "General"
// only loses the folders). Needs an EngineRoot.
class ResourceGroup {
public:
    ResourceGroup(const std::string& name, const std::vector<std::string>& folders);
    ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

private:
    std::string mName;
    std::vector<std::string> mFolders;
    bool mExisted = false;
};

}  // namespace TestSupport
