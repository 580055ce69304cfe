#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StatsCounterConfigLoader;
class TiXmlDocument;
class TiXmlElement;

// What every criterion of a stats counter has: one target per level, its
// position among the definition's counts, and the line it adds to the
// progress text ("%target_count" becomes count/target).
struct StatsCounterCriteria {
    std::vector<int32_t> targets;
    int32_t index = -1;
    std::string description;
};

// vehicle_destroy: an empty vehicle list matches any vehicle; negative
// entries match none.
struct VehicleDestroyCriteria : StatsCounterCriteria {
    enum Owner { OWNER_ENEMY = 0, OWNER_FRIENDLY = 1, OWNER_ANY = 2 };
    std::vector<int32_t> vehicles;
    int32_t ownerRelation = OWNER_ANY;
};

struct VehicleSpotCriteria : StatsCounterCriteria {
    std::vector<int32_t> vehicles;
};

// kill and kill_stab. Soldier groups are tag ids, -1 for any.
struct KillCriteria : StatsCounterCriteria {
    int32_t soldierGroup = -1;
    bool stealth = false;
};

struct ShootCriteria : StatsCounterCriteria {
    int32_t soldierGroup = -1;
    int32_t weapon = -1;
    bool stealth = false;
};

// kill_drive_over and unwound.
struct GroupCriteria : StatsCounterCriteria {
    int32_t soldierGroup = -1;
};

struct BlastCriteria : StatsCounterCriteria {
    int32_t soldierGroup = -1;
    int32_t grenade = -1;
};

// death and shot_fired.
struct PlainCriteria : StatsCounterCriteria {};

struct CustomStatCriteria : StatsCounterCriteria {
    std::string tag;
};

// One level of a stats counter definition.
struct StatsCounterLevel {
    std::string notificationImage;
    int32_t notificationSound = -1;
    std::string rankImage;
    std::string rankTitle;
    // Kept only from a file that passed the integrity test.
    std::string platformAchievementId;
    std::string journalKey;
};

// One achievement definition; the game owns its list of them. Read once
// while the map configuration loads and not changed afterwards: counters
// and the ordered criteria list point into its lists.
class StatsCounterConfig {
public:
    StatsCounterConfig() = default;
    StatsCounterConfig(const StatsCounterConfig&) = delete;
    StatsCounterConfig& operator=(const StatsCounterConfig&) = delete;

    // Orders every criterion (the order of the counts in saved statistics)
    // and checks that there are criteria and levels and one target per
    // level in each; false after logging the first broken rule.
    bool finalize();

    std::vector<VehicleDestroyCriteria> vehicleDestroyCriteria;
    std::vector<VehicleSpotCriteria> vehicleSpotCriteria;
    std::vector<KillCriteria> killCriteria;
    std::vector<KillCriteria> stabCriteria;
    std::vector<ShootCriteria> shootCriteria;
    std::vector<GroupCriteria> driveOverCriteria;
    std::vector<BlastCriteria> blastCriteria;
    std::vector<GroupCriteria> unwoundCriteria;
    std::vector<PlainCriteria> deathCriteria;
    std::vector<PlainCriteria> shotCriteria;
    std::vector<CustomStatCriteria> customStatCriteria;
    std::vector<StatsCounterLevel> levels;
    std::vector<StatsCounterCriteria*> orderedCriteria;
    bool includeInAlltimeStats = false;
    std::string noLevelTitle = "unnamed";
    std::string name = "unnamed";
};

// Reads one achievement element, or the stats counter config file it names,
// into the game's achievement definitions. validated: the element's file
// passed the integrity test (false for the map configuration's own).
void loadStatsCounterConfig(StatsCounterConfigLoader* loader, const TiXmlElement* element, bool validated);
// Reads a stats counter config file: an achievements list or one
// achievement, platform achievement ids kept only when it passes the test.
void loadStatsCounterConfigFile(StatsCounterConfigLoader* loader, const std::string& path);
// Fills the definition from the element and hands it to the game; a broken
// definition halts a start-up and is dropped on a running server.
void readStatsCounterConfig(StatsCounterConfigLoader* loader, const TiXmlElement* element,
                            StatsCounterConfig* definition, bool validated);

// The integrity test's digest of a document: SHA-256 of its canonical
// printing (four-blank indentation, "\n" line ends) followed by the key.
std::string statsCounterDigest(const TiXmlDocument& document, const std::string& key);
// Whether the document's first element carries, in its test attribute, the
// digest of the document without that attribute. An empty key validates
// nothing.
bool validateStatsCounterDocument(const TiXmlDocument& document, const std::string& key);
// The integrity key from the options stats_counter_constant and
// stats_counter_word of config.xml; empty when neither is set.
std::string readStatsCounterIntegrityKey(const std::string& configPath);
