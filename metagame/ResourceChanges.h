#pragma once

class Game;
class SoldierGroup;
class TiXmlElement;

// Applies a resource change element (clear flags, then weapon, projectile,
// carry_item, vehicle and call children) to the group's five lists.
void applyResourceChanges(Game* game, SoldierGroup* group, const TiXmlElement* element);
