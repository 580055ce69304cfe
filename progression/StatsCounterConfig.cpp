#include "progression/StatsCounterConfig.h"

void loadStatsCounterConfig(StatsCounterConfigLoader*, const TiXmlElement*, bool) {}
