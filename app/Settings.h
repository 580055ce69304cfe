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

    // How weak a commander message may be and still be shown.
    float commanderNotifications() const { return commanderNotificationsValue; }
    void setCommanderNotifications(float value) { commanderNotificationsValue = value; }
    bool scoreNotification() const { return scoreNotificationValue; }
    void setScoreNotification(bool on) { scoreNotificationValue = on; }
    // Classes 0 public chat, 1 faction chat, 2 commander messages, 3 squad
    // chat; an unknown class counts as enabled.
    bool isMessageClassEnabled(int n) const;
    void setMessageClassEnabled(int n, bool on);

private:
    static const int MESSAGE_CLASS_COUNT = 4;

    Game* attachedGame;
    float commanderNotificationsValue = 1.0f;
    bool scoreNotificationValue = true;
    bool messageClasses[MESSAGE_CLASS_COUNT] = {true, true, true, true};
    std::map<std::string, std::vector<std::string>> enabledOverlays;
    std::vector<std::string> campaignOverlays;
};
