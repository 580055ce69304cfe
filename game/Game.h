#pragma once

#include "app/ApplicationMode.h"

#include <cstdint>
#include <string>
#include <vector>

class Game;
template <typename Target>
class DeferredCall;
using Call = DeferredCall<Game>;

// The application mode that holds one battle.
class Game : public ApplicationMode {
public:
    explicit Game(Application* application);
    ~Game() override;

    bool keyPressed(const KeyEvent& event) override;
    bool keyReleased(const KeyEvent& event) override;
    void preInit() override;
    void init(const std::vector<std::string>& arguments) override;
    void activate() override;
    void beforeExit() override;
    void uninit() override;
    void preTick() override;
    void tick(float dt) override;
    void frameUpdate(float frameTime) override;
    void update(float dt) override;
    void renderUpdate(float time) override;
    bool mousePressed(const MouseEvent& event) override;
    bool mouseReleased(const MouseEvent& event) override;
    void executeCommand(const std::string& line) override;
    void requestQuit() override;

    void setPackages(const std::vector<std::string>& packages);
    const std::vector<std::string>& getPackages() const { return packages; }
    void setWorkshopItems(const std::vector<uint64_t>& ids);
    const std::vector<uint64_t>& getWorkshopItems() const { return workshopItems; }
    // Takes ownership; init runs the call once at its end and deletes it.
    void setPendingCall(Call* call);
    void setMapResourceLocation(const std::string& location);
    const std::string& getMapResourceLocation() const { return mapResourceLocation; }
    void setCustomMapConfig(const std::string& text);
    const std::string& getCustomMapConfig() const { return customMapConfig; }

    void stopOnline(bool sendStop);

private:
    std::string mapResourceLocation = "media/packages/vanilla/maps/lobby";
    std::vector<std::string> packages;
    std::string customMapConfig;
    std::vector<uint64_t> workshopItems;
    Call* pendingCall = nullptr;
};
