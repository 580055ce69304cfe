#pragma once

#include <memory>
#include <string>

// Where the server stands, as a short text (the country of its server list
// entry).
class GeoInfo {
public:
    virtual ~GeoInfo() = default;
    virtual std::string location() = 0;
};

// Reads the text from "geoinfo.xml" in the working folder on every call.
class GeoInfoLinux : public GeoInfo {
public:
    static constexpr const char* GEOINFO_FILE = "geoinfo.xml";

    std::string location() override;
};

// A new location source, owned by the caller.
std::unique_ptr<GeoInfo> createGeoInfo();
