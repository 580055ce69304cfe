#pragma once

#include <string>

class TiXmlElement;

// How a map describes itself in the desc of its "#general" element.
struct MapInfo {
    std::string name;
    std::string description;
    bool visibleInMenu = true;
};

// The ";"-separated items name, description and visible_in_menu; an
// unreadable visibility hides the map.
void readMapInfoDesc(const std::string& text, MapInfo& info);
// The text of a desc element; one without text changes nothing.
void readMapInfoFromDesc(const TiXmlElement* desc, MapInfo& info);
// The desc child of an element of a loaded document.
void readMapInfoFromElement(const TiXmlElement* element, MapInfo& info);
