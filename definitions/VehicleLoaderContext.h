#pragma once

#include "config/ContentFiles.h"

#include <string>

class GameServices;
class TiXmlElement;
class VehicleSpec;

// Carries the game through the reading of vehicle definitions, and the
// definition read last, which an element naming a single vehicle file amends.
class VehicleLoaderContext {
public:
    VehicleLoaderContext() = default;
    ~VehicleLoaderContext() {}
    VehicleLoaderContext(const VehicleLoaderContext&) = delete;
    VehicleLoaderContext& operator=(const VehicleLoaderContext&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    LastTouchedRecord<VehicleSpec>& lastTouched() { return mLastTouched; }

private:
    GameServices* mGame = nullptr;
    LastTouchedRecord<VehicleSpec> mLastTouched;
};

// One vehicle element: an inline definition, or a file of definitions; a file
// not ending in ".xml" is amended by the element itself.
void loadVehicleFile(VehicleLoaderContext* context, const TiXmlElement* element);
// One vehicle file: a vehicles list, or a single vehicle element.
void loadVehiclesElement(VehicleLoaderContext* context, const std::string& path);
// Reads the element into the definition; without one, the definition of the
// element's key is reset and read again in place, or a new one is appended.
void loadVehicle(VehicleLoaderContext* context, const TiXmlElement* element, VehicleSpec* definition);
// A vehicle's body is built for four or six tires, and its rates divide by
// the tire radius: a finished definition without them stops the start
// (content must not halt a later spawn).
void checkVehicleTires(const VehicleSpec& spec);
