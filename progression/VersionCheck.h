#pragma once

#include <string>

// The latest version the maker announces. The server never fetches it.
class VersionCheck {
public:
    const std::string& versionText() const { return mVersionText; }

private:
    std::string mVersionText = "-1.0";
};
