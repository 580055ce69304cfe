#pragma once

class StatsCounterConfigLoader;
class TiXmlElement;

// One achievement definition; the game owns its list of them.
class StatsCounterConfig {
public:
    StatsCounterConfig() = default;
    StatsCounterConfig(const StatsCounterConfig&) = delete;
    StatsCounterConfig& operator=(const StatsCounterConfig&) = delete;
};

// Reads one achievement element, or the achievement file it names, into the
// game's achievement definitions. Until achievements are built it adds none.
void loadStatsCounterConfig(StatsCounterConfigLoader* loader, const TiXmlElement* element, bool validated);
