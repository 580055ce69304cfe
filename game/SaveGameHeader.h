#pragma once

#include <string>
#include <vector>

class TiXmlElement;

// The header of a saved game: what the application needs to load the map
// before the game reads the whole save.
struct SaveGameHeader {
    // Clears valid; with an element, reads its fields and sets valid. Absent
    // numbers keep their values, absent texts become empty.
    void read(const TiXmlElement* element);

    bool valid = false;
    std::string dateTime = "-";
    int factionId = 0;
    std::string factionName;
    float rank = 0.0f;
    int occupiedBases = 0;
    float totalPlayingTime = 0.0f;
    int maxSoldiers = 0;
    std::string localSoldierName = "-";
    std::string mapPath;
    std::vector<std::string> overlays;
    // The whole map_config element printed back as XML text.
    std::string mapConfig;
    std::string mapName;
};
