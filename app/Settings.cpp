#include "app/Settings.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace {
const std::vector<std::string> NO_OVERLAYS;
}

Settings::Settings(Game* game) : attachedGame(game) {}

void Settings::readOverlays(Application* application) {
    if (!application || !application->appData())
        return;
    TiXmlDocument document;
    if (!document.LoadFile(application->appData()->settingsPath().c_str()))
        return;
    const TiXmlElement* root = document.FirstChildElement("settings");
    if (!root)
        return;
    enabledOverlays.clear();
    for (const TiXmlElement* element = root->FirstChildElement("enabled_overlays"); element;
         element = element->NextSiblingElement("enabled_overlays")) {
        std::vector<std::string> paths;
        readChildTexts(element, "path", paths);
        enabledOverlays[getAttribute(element, "target")] = paths;
    }
    campaignOverlays.clear();
    readChildTexts(root->FirstChildElement("enabled_campaign_overlays"), "path", campaignOverlays);
}

const std::vector<std::string>& Settings::getOverlays(const std::string& target) const {
    auto found = enabledOverlays.find(target);
    return found == enabledOverlays.end() ? NO_OVERLAYS : found->second;
}

void Settings::setOverlays(const std::string& target, const std::vector<std::string>& paths) {
    enabledOverlays[target] = paths;
}

bool Settings::isMessageClassEnabled(int n) const {
    return n < 0 || n >= MESSAGE_CLASS_COUNT || messageClasses[n];
}

void Settings::setMessageClassEnabled(int n, bool on) {
    if (n >= 0 && n < MESSAGE_CLASS_COUNT)
        messageClasses[n] = on;
}
