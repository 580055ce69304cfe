#pragma once

class ContentTables;
class PresentationFacet;
class TiXmlElement;
class VehicleSpec;

// Readers of the children of a vehicle element, each over every child of its
// kind in document order, appending to the definition's lists.

// Weapon elements, then turret elements: one turret each.
void readVehicleTurrets(const ContentTables& content, const TiXmlElement* vehicle, VehicleSpec& spec);
// Character seats, with the driver and gunner flags.
void readVehicleSlots(const TiXmlElement* vehicle, VehicleSpec& spec);
// Turret and seat links that name no weapon or turret become -1 (a gunner's
// entry is dropped) with a warning; checked once the element is read.
void checkVehicleIndexes(const ContentTables& content, VehicleSpec& spec);

// Visual elements: chassis, tracks, tires and turret models.
void readVehicleVisuals(const TiXmlElement* vehicle, VehicleSpec& spec);
// Rev sounds, then sound elements.
void readVehicleSounds(PresentationFacet& presentation, const TiXmlElement* vehicle, VehicleSpec& spec);
// Effect elements by event key.
void readVehicleEffects(ContentTables& content, PresentationFacet& presentation, const TiXmlElement* vehicle,
                        VehicleSpec& spec);
