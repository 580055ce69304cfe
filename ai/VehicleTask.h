#pragma once

class Vehicle;

// Scratch record of the AI's choice of a vehicle to use.
struct VehicleTask {
    Vehicle* vehicle = nullptr;
};
