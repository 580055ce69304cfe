#pragma once

class Game;
class TiXmlElement;

// Carries the game through the reading of vehicle definitions.
class VehicleLoaderContext {
public:
    VehicleLoaderContext() = default;
    ~VehicleLoaderContext() {}
    VehicleLoaderContext(const VehicleLoaderContext&) = delete;
    VehicleLoaderContext& operator=(const VehicleLoaderContext&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// One vehicle element, following its file attribute. Until vehicle
// definitions are built it adds none.
void loadVehicleFile(VehicleLoaderContext* context, const TiXmlElement* element);
