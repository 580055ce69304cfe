/*
 * Moves the user's preferences between an XML file, the fields of Settings and the managers of the
 * attached game. A full read checks the file's structure first and then passes the values through
 * the setters, which store them, forward them to the game, or both. Writing goes the other way and
 * builds a new document from the fields and the game's current state. Values without a field of
 * their own live in the visual manager, crosshair or control map, so a game that has these must be
 * attached before read for them to take effect. Overlays and volumes can also be read alone, from
 * an Application passed in.
 */
#include "app/Settings.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/ControlMap.h"
#include "app/Crosshair.h"
#include "app/GameMode.h"
#include "app/headless/AuralSettingsInterface.h"
#include "app/headless/VisualSettingsInterface.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

const char* const ROOT = "settings";
// The elements read insists on. The write method creates all seven unconditionally, so a freshly
// written file passes the check; a name added here must be added there too, or the rewritten file
// would be rejected again.
const char* const REQUIRED_CHILDREN[] = {"shadows",      "post_processing",   "mouse",         "aim_helper",
                                         "player_marker", "keyboard_controls", "mouse_controls"};
// The floor applied by setMouseSensitivity, and also what mouseSensitivity reports while there is
// no crosshair.
const float MIN_MOUSE_SENSITIVITY = 0.1f;
const float MIN_CAMERA_SMOOTH_FACTOR = 0.13f;
const float SAFEMODE_SHADOW_DEPTH_BIAS = 0.00005f;
// What a crosshair holds before any file changed it.
const float DEFAULT_AIM_HELPER_SPEED = 0.015f;

// getOverlays returns a reference, so its empty result has to be an object that outlives the call.
const std::vector<std::string> NO_OVERLAYS;

// Stands in for the visual manager of a game that has none yet: it ignores
// every value and reports the server's neutral ones.
Visual::SettingsInterface& neutralVisualSettings() {
    // One instance, made on the first call and shared by every Settings object without a visual
    // manager. The interface must stay instantiable for this: a pure virtual member would break
    // the line.
    static Visual::SettingsInterface settings;
    return settings;
}

// Six decimals, so 0.00005 becomes "0.000050" and anything below about 0.0000005 becomes zero. The
// largest float needs 39 digits before the point, which fits the buffer with sign, decimals and
// terminator.
std::string fixedFloatText(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

TiXmlElement* addValue(TiXmlElement* root, const std::string& name, const std::string& attribute,
                       const std::string& value) {
    // InsertEndChild stores a copy and returns the copy, which the document owns. Attributes have
    // to be set on that returned element, since the temporary is gone after this statement.
    TiXmlElement* element = root->InsertEndChild(TiXmlElement(name.c_str()))->ToElement();
    element->SetAttribute(attribute.c_str(), value.c_str());
    return element;
}

// The three typed overloads are chosen by the exact argument type. A double would be ambiguous
// between them, so float values need the f suffix or a float variable.
void addValue(TiXmlElement* root, const std::string& name, int32_t value) {
    addValue(root, name, "value", std::to_string(value));
}

void addValue(TiXmlElement* root, const std::string& name, float value) {
    addValue(root, name, "value", fixedFloatText(value));
}

// A string literal as third argument would also end up here, because a pointer converts to bool;
// text values need the four-argument form.
void addValue(TiXmlElement* root, const std::string& name, bool value) {
    addValue(root, name, "value", value ? "1" : "0");
}

void addPaths(TiXmlElement* element, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        TiXmlElement* child = element->InsertEndChild(TiXmlElement("path"))->ToElement();
        child->InsertEndChild(TiXmlText(path.c_str()));
    }
}

// The value attribute of the child when it reads as the type, else the
// fallback.
int32_t childInt(const TiXmlElement* root, const std::string& name, int32_t fallback) {
    // The by-value parameter doubles as the output, so a caller may pass one of its fields as the
    // fallback without that field being changed here.
    readChildInt(root, name, fallback);
    return fallback;
}

bool childBool(const TiXmlElement* root, const std::string& name, bool fallback) {
    readChildBool(root, name, fallback);
    return fallback;
}

float childFloat(const TiXmlElement* root, const std::string& name, float fallback) {
    readChildFloat(root, name, fallback);
    return fallback;
}

// Ambient, foreground, then music.
void readAudioVolumeElements(const TiXmlElement* root, Settings& settings) {
    // A volume missing from the file becomes 1.0 instead of keeping its current value. Going
    // through the setters also passes it on to the game's aural manager when there is one.
    settings.setAmbientAudioVolume(childFloat(root, "ambient_audio_volume", 1.0f));
    settings.setForegroundAudioVolume(childFloat(root, "foreground_audio_volume", 1.0f));
    settings.setMusicVolume(childFloat(root, "music_volume", 1.0f));
}

void readOverlayElements(const TiXmlElement* root, std::map<std::string, std::vector<std::string>>& overlays,
                         std::vector<std::string>& campaignOverlays) {
    // The file's lists replace the current ones and are not merged with them, so a target the file
    // does not mention loses its overlays.
    overlays.clear();
    for (const TiXmlElement* element = root->FirstChildElement("enabled_overlays"); element;
         element = element->NextSiblingElement("enabled_overlays")) {
        std::vector<std::string> paths;
        readChildTexts(element, "path", paths);
        // When two elements name the same target, the later one wins; their paths are not joined.
        overlays[getAttribute(element, "target")] = paths;
    }
    campaignOverlays.clear();
    readChildTexts(root->FirstChildElement("enabled_campaign_overlays"), "path", campaignOverlays);
}

// On success root points into document, so the caller must keep the document alive as long as it
// uses root. On false the partial readers change nothing.
bool loadRoot(Application* application, TiXmlDocument& document, const TiXmlElement*& root) {
    if (!application || !application->appData())
        return false;
    if (!loadDocument(document, application->appData()->settingsPath()))
        return false;
    root = document.FirstChildElement(ROOT);
    return root != nullptr;
}

// The operator's values are not thrown away unseen: the file that is about
// to be rewritten with defaults is kept beside it, replacing an older one.
void keepUnusableFile(const std::string& path, const std::string& fault) {
    struct stat info;
    // When nothing exists at the path, as before the first save, or it is not a regular file,
    // there is nothing to keep and no warning is logged.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const std::string kept = path + ".bad";
    if (std::rename(path.c_str(), kept.c_str()) == 0)
        log("WARNING, " + path + " is unusable (" + fault + "), kept as " + kept + " and rewritten with defaults");
    else
        log("WARNING, " + path + " is unusable (" + fault + ") and could not be kept as " + kept);
}

}  // namespace

// The game may be null and is not owned. Its managers are looked up again on each use and no
// pointer to them is kept, so they may appear or change later; the game itself must outlive this
// object or be replaced through setGame.
Settings::Settings(GameMode* game) : attachedGame(game) {}

// An empty result means that no game, application or application data is available; read and write
// both take it as a reason to do nothing.
std::string Settings::settingsPath() const {
    Application* application = attachedGame ? attachedGame->application() : nullptr;
    if (!application || !application->appData())
        return std::string();
    return application->appData()->settingsPath();
}

// Never returns null, which is why the getters and setters below call through it unchecked.
// Without a visual manager, values set are dropped and write stores the neutral ones.
Visual::SettingsInterface* Settings::visualSettings() const {
    Visual::SettingsInterface* visual = attachedGame ? attachedGame->getVisualSettings() : nullptr;
    return visual ? visual : &neutralVisualSettings();
}

// All structural checks come before the first setter, so an unusable file changes no preference by
// itself; only heldMapLocation is touched earlier.
void Settings::read(bool writeIfUnusable) {
    const std::string path = settingsPath();
    if (path.empty())
        return;
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    std::string fault;
    if (!loadDocument(document, path))
        fault = "it does not parse";
    else if (!(root = document.FirstChildElement(ROOT)))
        fault = std::string("it has no ") + ROOT + " element";
    heldMapLocation.clear();
    readChildText(root, "map_resource_location", heldMapLocation);
    // Testing fault first keeps the first problem found as the one reported, and keeps a null root
    // from being dereferenced when the file did not load or has no settings element.
    for (const char* name : REQUIRED_CHILDREN)
        if (fault.empty() && !root->FirstChildElement(name))
            fault = std::string("it has no ") + name + " element";
    if (!fault.empty()) {
        if (writeIfUnusable) {
            // The order matters: the old file has to be moved aside before write replaces it. The
            // second read then applies what was written, and its false argument ends the recursion
            // even if the new file is unusable too.
            keepUnusableFile(path, fault);
            write();
            read(false);
        }
        return;
    }

    // The element is known to exist by now, so the fallback only covers a missing or unreadable
    // value attribute.
    setShadows(childInt(root, "shadows", 0));
    // Read as a number of which only 1 means on, so a 2 counts as off; player_marker below follows
    // the same rule.
    setPostProcessing(childInt(root, "post_processing", 0) == 1);
    // Starts at zero so that an attribute holding no number ends up at the 0.1 minimum inside
    // setMouseSensitivity.
    float sensitivity = 0.0f;
    TextConverter::tryParseReal(getAttribute(root->FirstChildElement("mouse"), "sensitivity"), sensitivity);
    setMouseSensitivity(sensitivity);
    setAimHelper(childInt(root, "aim_helper", 0));
    setPlayerMarker(childInt(root, "player_marker", 0) == 1);

    // Built from an empty map and applied as a whole at the end, so a control the file leaves out
    // ends up unbound and does not keep its former key or button.
    ControlMap map;
    const TiXmlElement* keys = root->FirstChildElement("keyboard_controls");
    for (int32_t control = 0; control < CONTROL_COUNT; ++control) {
        int32_t key = childInt(keys, "control" + std::to_string(control), 0);
        if (key != 0)
            map.bindKey(key, control);
    }
    const TiXmlElement* buttons = root->FirstChildElement("mouse_controls");
    for (int32_t control = 0; control < CONTROL_COUNT; ++control) {
        // Unbound is -1 here, not 0 as for keys, because 0 is a valid mouse button. The write
        // method uses the same two markers and leaves unbound controls out.
        int32_t button = childInt(buttons, "control" + std::to_string(control), -1);
        if (button != -1)
            map.bindMouseButton(button, control);
    }
    applyControls(map);

    readOverlayElements(root, enabledOverlays, campaignOverlays);

    // From here on elements are optional. A missing one gets a fixed default or, where the
    // fallback is a current value, leaves that value as it is.
    setCleanUpBodiesThreshold(childInt(root, "clean_up_bodies_threshold", 20));
    setScoreNotification(childBool(root, "score_notification", true));
    setBulletTrails(childFloat(root, "bullet_trails", 1.0f));
    setIsolineOccurrence(childFloat(root, "isoline_occurrence", isolineOccurrenceValue));
    setIsolineIntensity(childFloat(root, "isoline_intensity", isolineIntensityValue));
    // The 0.13 floor is applied only here: a file value of 0.05 becomes 0.13, while a direct call
    // to setCameraSmoothFactor passes its argument on unchanged.
    setCameraSmoothFactor(
        std::max(childFloat(root, "camera_smooth_factor", cameraSmoothFactor()), MIN_CAMERA_SMOOTH_FACTOR));
    if (Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr) {
        float speed = childFloat(root, "aim_helper_speed", crosshair->getAimHelperSpeed());
        // A speed outside the range above 0 up to 1 is ignored and the crosshair keeps its own; it
        // is not clamped to the nearest limit.
        if (speed > 0.0f && speed <= 1.0f)
            crosshair->setAimHelperSpeed(speed);
    }
    setBackLineIntensity(childFloat(root, "back_line_intensity", backLineIntensityValue));
    setVoxelDensityAdjust(childInt(root, "voxel_density_adjust", 2));
    setVoxelSizeAdjust(childFloat(root, "voxel_size_adjust", 0.5f));
    setVoxelShading(childBool(root, "voxel_shading", true));
    setGroundDecoration(childBool(root, "ground_decoration", true));
    setWaterDetail(childInt(root, "water_detail", 1));
    setGlobalParticleEffect(childInt(root, "global_particle_effect", 1));
    setSurfaceEffect(childInt(root, "surface_effect", 1));
    Application* application = attachedGame ? attachedGame->application() : nullptr;
    // The safemode_shadows argument only changes the fallback, so a shadow_depth_bias in the file
    // still wins. Once the fallback has been applied, the next write saves it, and later runs
    // without the argument read it back.
    const float depthBias = application && application->hasArgument("safemode_shadows") ? SAFEMODE_SHADOW_DEPTH_BIAS
                                                                                         : shadowDepthBiasValue;
    setShadowDepthBias(childFloat(root, "shadow_depth_bias", depthBias));
    setCommanderNotifications(childFloat(root, "commander_notifications", 1.0f));
    setGoreFactor(childFloat(root, "gore_factor", 1.0f));
    readAudioVolumeElements(root, *this);
    setKeyHelpers(childBool(root, "key_helpers", false));
    setTransparentBubbles(childBool(root, "transparent_bubbles", false));
    setFieldInspectorLevel(childInt(root, "field_inspector_level", 2));
    // The elements are named message_class_0 to message_class_3; a missing one enables its class.
    for (int32_t messageClass = 0; messageClass < MESSAGE_CLASS_COUNT; ++messageClass)
        setMessageClassEnabled(messageClass, childBool(root, "message_class_" + std::to_string(messageClass), true));
    setFovVisualizationMode(childInt(root, "fov_visualization_mode", 1));
    setJournalNotifications(childBool(root, "journal_notifications", true));
}

// Builds the document from nothing and does not edit the existing file, so elements this method
// does not know are lost on saving. An element added here needs its counterpart in read, under the
// same name.
void Settings::write() {
    const std::string path = settingsPath();
    if (path.empty())
        return;
    TiXmlDocument document;
    TiXmlElement* root = document.InsertEndChild(TiXmlElement(ROOT))->ToElement();
    addValue(root, "shadows", shadows());
    addValue(root, "post_processing", postProcessing());
    addValue(root, "mouse", "sensitivity", fixedFloatText(mouseSensitivity()));
    addValue(root, "aim_helper", aimHelper());
    addValue(root, "player_marker", playerMarkerOn);

    // A copy of the game's bindings. The file has room for one key and one mouse button per
    // control.
    const ControlMap map = controls();
    TiXmlElement* keys = root->InsertEndChild(TiXmlElement("keyboard_controls"))->ToElement();
    for (int32_t control = 0; control < CONTROL_COUNT; ++control)
        if (int key = map.getKeyForAction(control))
            addValue(keys, "control" + std::to_string(control), key);
    TiXmlElement* buttons = root->InsertEndChild(TiXmlElement("mouse_controls"))->ToElement();
    for (int32_t control = 0; control < CONTROL_COUNT; ++control) {
        int button = map.getMouseButtonForAction(control);
        if (button != -1)
            addValue(buttons, "control" + std::to_string(control), button);
    }

    // One element per target, in the sorted order of the map. A target with an empty list is still
    // written, just without path children.
    for (const auto& target : enabledOverlays) {
        TiXmlElement* element = addValue(root, "enabled_overlays", "target", target.first);
        addPaths(element, target.second);
    }
    addPaths(root->InsertEndChild(TiXmlElement("enabled_campaign_overlays"))->ToElement(), campaignOverlays);
    TiXmlElement* location = root->InsertEndChild(TiXmlElement("map_resource_location"))->ToElement();
    std::string mapLocation = attachedGame ? attachedGame->getMapResourceLocation() : std::string();
    if (attachedGame && attachedGame->isDefaultMapStandIn())
        mapLocation = heldMapLocation;
    // The element itself is written even when no location is known; it then has no text.
    if (!mapLocation.empty())
        location->InsertEndChild(TiXmlText(mapLocation.c_str()));

    Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr;
    addValue(root, "clean_up_bodies_threshold", cleanUpBodiesThresholdValue);
    addValue(root, "score_notification", scoreNotificationOn);
    addValue(root, "bullet_trails", bulletTrailsValue);
    addValue(root, "isoline_occurrence", isolineOccurrenceValue);
    addValue(root, "isoline_intensity", isolineIntensityValue);
    addValue(root, "camera_smooth_factor", cameraSmoothFactor());
    addValue(root, "aim_helper_speed", crosshair ? crosshair->getAimHelperSpeed() : DEFAULT_AIM_HELPER_SPEED);
    addValue(root, "back_line_intensity", backLineIntensityValue);
    addValue(root, "voxel_density_adjust", voxelDensityAdjustValue);
    addValue(root, "voxel_size_adjust", voxelSizeAdjustValue);
    addValue(root, "voxel_shading", voxelShadingOn);
    addValue(root, "ground_decoration", groundDecorationOn);
    addValue(root, "water_detail", waterDetailValue);
    addValue(root, "global_particle_effect", globalParticleEffectValue);
    addValue(root, "surface_effect", surfaceEffectValue);
    addValue(root, "shadow_depth_bias", shadowDepthBiasValue);
    addValue(root, "commander_notifications", commanderNotificationsValue);
    addValue(root, "gore_factor", goreFactorValue);
    addValue(root, "ambient_audio_volume", ambientAudioVolumeValue);
    addValue(root, "foreground_audio_volume", foregroundAudioVolumeValue);
    addValue(root, "music_volume", musicVolumeValue);
    addValue(root, "key_helpers", keyHelpersOn);
    addValue(root, "transparent_bubbles", transparentBubblesOn);
    addValue(root, "field_inspector_level", fieldInspectorLevelValue);
    for (int32_t messageClass = 0; messageClass < MESSAGE_CLASS_COUNT; ++messageClass)
        addValue(root, "message_class_" + std::to_string(messageClass), isMessageClassEnabled(messageClass));
    addValue(root, "fov_visualization_mode", fovVisualizationMode());
    addValue(root, "journal_notifications", journalNotificationsOn);
    saveDocumentReplacing(document, path);
}

// Takes the application as an argument, so it works before a game is attached. If the file cannot
// be loaded, the overlays held so far stay, because they are cleared only after loading succeeded.
void Settings::readOverlays(Application* application) {
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (loadRoot(application, document, root))
        readOverlayElements(root, enabledOverlays, campaignOverlays);
}

// Sets the fields even without an attached game; the aural manager hears of the volumes only if a
// game that has one is attached at this moment.
void Settings::readAudioVolumes(Application* application) {
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (loadRoot(application, document, root))
        readAudioVolumeElements(root, *this);
}

// The reference points into the map. Copy the list if it is needed across a later read or
// readOverlays, since both clear the map.
const std::vector<std::string>& Settings::getOverlays(const std::string& target) const {
    auto found = enabledOverlays.find(target);
    return found == enabledOverlays.end() ? NO_OVERLAYS : found->second;
}

// Replaces the target's whole list. An empty list does not remove the entry, so write still stores
// the target.
void Settings::setOverlays(const std::string& target, const std::vector<std::string>& paths) {
    enabledOverlays[target] = paths;
}

bool Settings::isMessageClassEnabled(int32_t messageClass) const {
    if (messageClass < 0 || messageClass >= static_cast<int32_t>(messageClasses.size()))
        return true;
    return messageClasses[messageClass];
}

void Settings::setMessageClassEnabled(int32_t messageClass, bool enabled) {
    if (messageClass >= 0 && messageClass < static_cast<int32_t>(messageClasses.size()))
        messageClasses[messageClass] = enabled;
}

int32_t Settings::shadows() const { return visualSettings()->shadows(); }

void Settings::setShadows(int32_t value) { visualSettings()->setShadows(value); }

bool Settings::postProcessing() const { return visualSettings()->postProcessing(); }

void Settings::setPostProcessing(bool on) { visualSettings()->setPostProcessing(on); }

float Settings::mouseSensitivity() const {
    Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr;
    return crosshair ? crosshair->getMouseSensitivity() : MIN_MOUSE_SENSITIVITY;
}

void Settings::setMouseSensitivity(float value) {
    if (Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr)
        crosshair->setMouseSensitivity(std::max(value, MIN_MOUSE_SENSITIVITY));
}

// Folds the crosshair's two flags into one number. The full flag counts only while the helper is
// on: off with the full flag set still reports 0.
int32_t Settings::aimHelper() const {
    Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr;
    if (!crosshair)
        return 2;
    if (!crosshair->isAimHelperOn())
        return 0;
    return crosshair->isAimHelperFull() ? 2 : 1;
}

void Settings::setAimHelper(int32_t value) {
    Crosshair* crosshair = attachedGame ? attachedGame->getCrosshair() : nullptr;
    // A value outside 0 to 2 leaves both flags alone. Otherwise 0 clears both, 1 sets only the
    // first and 2 sets both.
    if (!crosshair || value < 0 || value > 2)
        return;
    crosshair->setAimHelperOn(value >= 1);
    crosshair->setAimHelperFull(value == 2);
}

float Settings::cameraSmoothFactor() const { return visualSettings()->cameraSmoothFactor(); }

void Settings::setCameraSmoothFactor(float value) { visualSettings()->setCameraSmoothFactor(value); }

int32_t Settings::fovVisualizationMode() const { return visualSettings()->fovVisualizationMode(); }

void Settings::setFovVisualizationMode(int32_t mode) { visualSettings()->setFovVisualizationMode(mode); }

// Returns a copy, so changing the result does not affect the game until it is handed to
// applyControls.
ControlMap Settings::controls() const {
    ControlMap* bindings = attachedGame ? attachedGame->getControlMap() : nullptr;
    return bindings ? *bindings : ControlMap();
}

void Settings::applyControls(const ControlMap& map) {
    if (ControlMap* bindings = attachedGame ? attachedGame->getControlMap() : nullptr)
        *bindings = map;
}

void Settings::setPlayerMarker(bool on) {
    // The refresh is only worth its cost on a real change. The field is updated before it, so a
    // refresh that asks this object sees the new state.
    if (on == playerMarkerOn)
        return;
    playerMarkerOn = on;
    if (attachedGame)
        attachedGame->refreshPlayerMarkers();
}

void Settings::setIsolineOccurrence(float value) {
    isolineOccurrenceValue = value;
    visualSettings()->setIsolines(value);
}

void Settings::setIsolineIntensity(float value) {
    isolineIntensityValue = value;
    visualSettings()->setIsolines(value);
}

void Settings::setBackLineIntensity(float value) {
    backLineIntensityValue = value;
    visualSettings()->setBackLineIntensity(value);
}

// The visual manager gets twice the value, so the default 0.5 arrives as 1.0. The getter and the
// file keep the undoubled number; doubling it there too would make it grow with every save and
// load.
void Settings::setVoxelSizeAdjust(float value) {
    voxelSizeAdjustValue = value;
    visualSettings()->setVoxelSizeAdjust(2.0f * value);
}

void Settings::setVoxelShading(bool on) {
    voxelShadingOn = on;
    visualSettings()->setVoxelShading(on);
}

void Settings::setGroundDecoration(bool on) {
    groundDecorationOn = on;
    visualSettings()->setGroundDecoration(on);
}

void Settings::setWaterDetail(int32_t value) {
    waterDetailValue = value;
    visualSettings()->setWaterDetail(value);
}

// The manager is only told on or off, while the number is kept for the file: 2 switches the effect
// on and is saved as 2. The surface effect works the same way.
void Settings::setGlobalParticleEffect(int32_t value) {
    globalParticleEffectValue = value;
    visualSettings()->setGlobalParticleEffect(value != 0);
}

void Settings::setSurfaceEffect(int32_t value) {
    surfaceEffectValue = value;
    visualSettings()->setSurfaceEffect(value != 0);
}

void Settings::setShadowDepthBias(float value) {
    shadowDepthBiasValue = value;
    visualSettings()->setShadowDepthBias(value);
}

// The field is stored even without an aural manager, so write does not lose it. Attaching a game
// later does not resend it; the volume must be set or read again then. This holds for all three
// volumes.
void Settings::setAmbientAudioVolume(float value) {
    ambientAudioVolumeValue = value;
    if (Aural::SettingsInterface* aural = attachedGame ? attachedGame->getAuralSettings() : nullptr)
        aural->setAmbientVolume(value);
}

void Settings::setForegroundAudioVolume(float value) {
    foregroundAudioVolumeValue = value;
    if (Aural::SettingsInterface* aural = attachedGame ? attachedGame->getAuralSettings() : nullptr)
        aural->setForegroundVolume(value);
}

void Settings::setMusicVolume(float value) {
    musicVolumeValue = value;
    if (Aural::SettingsInterface* aural = attachedGame ? attachedGame->getAuralSettings() : nullptr)
        aural->setMusicVolume(value);
}
