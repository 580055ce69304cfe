#pragma once

#include <map>
#include <string>
#include <vector>

class Application;
class Game;

// The user's preferences, kept in "settings.xml" in the user data folder.
class Settings {
public:
    explicit Settings(Game* game = nullptr);

    void setGame(Game* game) { this->attachedGame = game; }
    Game* game() const { return attachedGame; }

    // Reads only the overlay elements of the application's settings file.
    void readOverlays(Application* application);
    // The overlays enabled for a map location; an empty list when it has none.
    const std::vector<std::string>& getOverlays(const std::string& target) const;
    void setOverlays(const std::string& target, const std::vector<std::string>& paths);
    const std::vector<std::string>& enabledCampaignOverlays() const { return campaignOverlays; }
    void setEnabledCampaignOverlays(const std::vector<std::string>& paths) { campaignOverlays = paths; }

    // The whole settings file; the flag is handed on to the HUD refresh.
    void read(bool refresh);
    void write();
    void setPlayerMarker(bool on) { playerMarker = on; }
    bool isPlayerMarker() const { return playerMarker; }
    void setScoreNotification(bool on) { scoreNotificationOn = on; }
    bool scoreNotification() const { return scoreNotificationOn; }
    // Bodies are cleared only while more characters than this are in play.
    int cleanUpBodiesThreshold() const { return bodiesThreshold; }

private:
    Game* attachedGame;
    std::map<std::string, std::vector<std::string>> enabledOverlays;
    std::vector<std::string> campaignOverlays;
    bool playerMarker = true;
    bool scoreNotificationOn = true;
    int bodiesThreshold = 20;
};
