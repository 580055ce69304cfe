#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Application;
class ControlMap;
class GameMode;

namespace Visual {
class SettingsInterface;
}

// The user's preferences, kept in "settings.xml" in the user data folder.
// Most only feed the game's visual and aural managers, HUD, crosshair and
// input handler; the values the server itself uses are stored here.
class Settings {
public:
    static constexpr int32_t CONTROL_COUNT = 54;
    static constexpr int32_t MESSAGE_CLASS_COUNT = 4;

    explicit Settings(GameMode* game = nullptr);

    void setGame(GameMode* game) { this->attachedGame = game; }
    GameMode* game() const { return attachedGame; }
    // The game's visual settings; do-nothing ones while the game has none.
    Visual::SettingsInterface* visualSettings() const;

    // A file that is missing, unparsable or lacks a required element is
    // replaced by one holding the current values when writeIfUnusable is set.
    void read(bool writeIfUnusable);
    void write();
    // Reads only the overlay elements of the application's settings file.
    void readOverlays(Application* application);
    // Reads only the three volumes of the application's settings file.
    void readAudioVolumes(Application* application);

    // The overlays enabled for a map location; an empty list when it has none.
    const std::vector<std::string>& getOverlays(const std::string& target) const;
    void setOverlays(const std::string& target, const std::vector<std::string>& paths);
    const std::vector<std::string>& enabledCampaignOverlays() const { return campaignOverlays; }
    void setEnabledCampaignOverlays(const std::vector<std::string>& paths) { campaignOverlays = paths; }

    // Classes outside 0 to 3 count as enabled and cannot be changed.
    bool isMessageClassEnabled(int32_t messageClass) const;
    void setMessageClassEnabled(int32_t messageClass, bool enabled);

    // Values that live in the game's managers and crosshair.
    int32_t shadows() const;
    void setShadows(int32_t value);
    bool postProcessing() const;
    void setPostProcessing(bool on);
    // 0.1 at least.
    float mouseSensitivity() const;
    void setMouseSensitivity(float value);
    // 0 off, 1 on, 2 on with its second flag.
    int32_t aimHelper() const;
    void setAimHelper(int32_t value);
    float cameraSmoothFactor() const;
    void setCameraSmoothFactor(float value);
    int32_t fovVisualizationMode() const;
    void setFovVisualizationMode(int32_t mode);
    // The input handler's bindings; none without an input handler.
    ControlMap controls() const;
    void applyControls(const ControlMap& map);

    bool playerMarker() const { return playerMarkerOn; }
    // A change refreshes the HUD's player markers.
    void setPlayerMarker(bool on);
    int32_t cleanUpBodiesThreshold() const { return cleanUpBodiesThresholdValue; }
    void setCleanUpBodiesThreshold(int32_t value) { cleanUpBodiesThresholdValue = value; }
    bool scoreNotification() const { return scoreNotificationOn; }
    void setScoreNotification(bool on) { scoreNotificationOn = on; }
    float bulletTrails() const { return bulletTrailsValue; }
    void setBulletTrails(float value) { bulletTrailsValue = value; }
    float isolineOccurrence() const { return isolineOccurrenceValue; }
    void setIsolineOccurrence(float value);
    float isolineIntensity() const { return isolineIntensityValue; }
    void setIsolineIntensity(float value);
    float backLineIntensity() const { return backLineIntensityValue; }
    void setBackLineIntensity(float value);
    int32_t voxelDensityAdjust() const { return voxelDensityAdjustValue; }
    void setVoxelDensityAdjust(int32_t value) { voxelDensityAdjustValue = value; }
    float voxelSizeAdjust() const { return voxelSizeAdjustValue; }
    void setVoxelSizeAdjust(float value);
    bool voxelShading() const { return voxelShadingOn; }
    void setVoxelShading(bool on);
    bool groundDecoration() const { return groundDecorationOn; }
    void setGroundDecoration(bool on);
    int32_t waterDetail() const { return waterDetailValue; }
    void setWaterDetail(int32_t value);
    int32_t globalParticleEffect() const { return globalParticleEffectValue; }
    void setGlobalParticleEffect(int32_t value);
    int32_t surfaceEffect() const { return surfaceEffectValue; }
    void setSurfaceEffect(int32_t value);
    float shadowDepthBias() const { return shadowDepthBiasValue; }
    void setShadowDepthBias(float value);
    float commanderNotifications() const { return commanderNotificationsValue; }
    void setCommanderNotifications(float value) { commanderNotificationsValue = value; }
    float goreFactor() const { return goreFactorValue; }
    void setGoreFactor(float value) { goreFactorValue = value; }
    float ambientAudioVolume() const { return ambientAudioVolumeValue; }
    void setAmbientAudioVolume(float value);
    float foregroundAudioVolume() const { return foregroundAudioVolumeValue; }
    void setForegroundAudioVolume(float value);
    float musicVolume() const { return musicVolumeValue; }
    void setMusicVolume(float value);
    bool keyHelpers() const { return keyHelpersOn; }
    void setKeyHelpers(bool on) { keyHelpersOn = on; }
    bool transparentBubbles() const { return transparentBubblesOn; }
    void setTransparentBubbles(bool on) { transparentBubblesOn = on; }
    int32_t fieldInspectorLevel() const { return fieldInspectorLevelValue; }
    void setFieldInspectorLevel(int32_t value) { fieldInspectorLevelValue = value; }
    bool journalNotifications() const { return journalNotificationsOn; }
    void setJournalNotifications(bool on) { journalNotificationsOn = on; }

private:
    std::string settingsPath() const;

    GameMode* attachedGame;
    // The map the file held when read: a game standing in for a missing map
    // writes it back rather than its own.
    std::string heldMapLocation;
    bool playerMarkerOn = true;
    std::map<std::string, std::vector<std::string>> enabledOverlays;
    std::vector<std::string> campaignOverlays;
    int32_t cleanUpBodiesThresholdValue = 20;
    bool scoreNotificationOn = true;
    float bulletTrailsValue = 1.0f;
    float isolineOccurrenceValue = 0.498f;
    float isolineIntensityValue = 0.04f;
    float backLineIntensityValue = 0.15f;
    int32_t voxelDensityAdjustValue = 2;
    float voxelSizeAdjustValue = 0.5f;
    bool voxelShadingOn = true;
    bool groundDecorationOn = true;
    int32_t waterDetailValue = 1;
    int32_t globalParticleEffectValue = 1;
    int32_t surfaceEffectValue = 1;
    float shadowDepthBiasValue = 0.005f;
    float commanderNotificationsValue = 1.0f;
    float goreFactorValue = 1.0f;
    float ambientAudioVolumeValue = 1.0f;
    float foregroundAudioVolumeValue = 1.0f;
    float musicVolumeValue = 1.0f;
    bool keyHelpersOn = true;
    bool transparentBubblesOn = false;
    int32_t fieldInspectorLevelValue = 2;
    std::vector<bool> messageClasses = std::vector<bool>(MESSAGE_CLASS_COUNT, true);
    bool journalNotificationsOn = true;
};
