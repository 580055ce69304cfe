#pragma once

#include <cstdint>
#include <string>

class GameServices;
class SoldierGroup;
class TiXmlDocument;
class TiXmlElement;

// Builds the factions of the map configuration, their starting resources
// and their soldier groups. Until factions are built every operation does
// nothing, so a map has no factions.
class FactionConfigLoader {
public:
    FactionConfigLoader() = default;
    ~FactionConfigLoader() = default;
    FactionConfigLoader(const FactionConfigLoader&) = delete;
    FactionConfigLoader& operator=(const FactionConfigLoader&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }

    void loadFactionFile(const std::string& path, int32_t index);
    void createFaction(const TiXmlElement* element, int32_t index);
    void loadFactionResources(const std::string& path, int32_t index);
    void loadFactionResourcesElement(const TiXmlElement* element, int32_t index);
    // The model counter runs on over all factions of one pass.
    void loadFactionSoldiers(const std::string& path, int32_t index, int32_t& modelCounter);
    void readSoldierGroups(const TiXmlElement* element, int32_t index, int32_t& modelCounter);
    // Spawn score, experience settings, resources, equipment chances,
    // attribute distributions and names of a soldier or faction element.
    void readSoldierGroupSettings(const TiXmlElement* element, SoldierGroup* group);
    void loadResourcesFile(const std::string& path, SoldierGroup* group);
    void readSoldierModel(SoldierGroup* group, const TiXmlElement* element, const TiXmlDocument& animations);
    void loadModels(SoldierGroup* group, const TiXmlElement* element, const TiXmlDocument& animations);

private:
    GameServices* mGame = nullptr;
};
