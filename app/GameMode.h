#pragma once

#include "app/ApplicationMode.h"

#include <cstdint>
#include <string>
#include <vector>

class ControlMap;
class Crosshair;
struct ClientSettings;
struct ServerSettings;

namespace Aural {
class SettingsInterface;
}

namespace Visual {
class SettingsInterface;
}  // namespace Visual

class GameMode;
template <typename Target>
class DeferredCall;
using Call = DeferredCall<GameMode>;

// The mode that holds a battle, as the application and its shell see it:
// what a mode change hands over, the network starts a deferred call makes,
// and the presentation the settings feed. The game implements it.
class GameMode : public ApplicationMode {
public:
    static const char* const DEFAULT_MAP_FOLDER;

    using ApplicationMode::ApplicationMode;

    virtual void setPackages(const std::vector<std::string>& packages) = 0;
    virtual const std::vector<std::string>& getPackages() const = 0;
    virtual void setWorkshopItems(const std::vector<uint64_t>& ids) = 0;
    virtual const std::vector<uint64_t>& getWorkshopItems() const = 0;
    // Takes ownership; init runs the call once at its end and deletes it.
    virtual void setPendingCall(Call* call) = 0;
    // An empty folder, or one without objects.svg, selects the default map.
    virtual void setMapResourceLocation(const std::string& location) = 0;
    virtual const std::string& getMapResourceLocation() const = 0;
    // True when the folder given held no map and the default map stands in
    // for it: the settings keep the map they held.
    virtual bool isDefaultMapStandIn() const = 0;
    virtual void setCustomMapConfig(const std::string& text) = 0;
    virtual const std::string& getCustomMapConfig() const = 0;
    // Tears down a game whose init stopped part way and hands its pending
    // call back, not run.
    virtual Call* discardFailedLoad() = 0;

    virtual void stopOnline(bool sendStop) = 0;
    virtual void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) = 0;
    virtual void startClient(const ClientSettings& settings, bool wait, bool delay) = 0;
    virtual void loadGame(const std::string& saveName) = 0;

    // What the user's settings set in the presentation; each is null while
    // the game has none. The presentation's objects themselves name the
    // battle's, so the game hands them out through its presentation facet.
    virtual Crosshair* getCrosshair() const = 0;
    virtual Visual::SettingsInterface* getVisualSettings() const = 0;
    virtual Aural::SettingsInterface* getAuralSettings() const = 0;
    // The input handler's bindings.
    virtual ControlMap* getControlMap() const = 0;
    // The HUD redraws its player markers after their setting changed.
    virtual void refreshPlayerMarkers() = 0;
};
