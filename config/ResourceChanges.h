#pragma once

#include "core/Log.h"
#include "core/XmlUtil.h"

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml.h>

class ContentTables;
class SoldierGroup;

// Applies every child of that name to the list: its key names a definition
// (exact match, the first in the game's order); enabled (default on) appends
// it when missing, disabled removes it when there. Unknown keys and children
// without a key are skipped silently.
template <typename Spec>
void applyResourceListChanges(const TiXmlElement* element, const char* childName,
                              const std::vector<Spec*>& definitions, std::vector<Spec*>& list) {
    if (!element)
        return;
    for (const TiXmlElement* child = element->FirstChildElement(childName); child;
         child = child->NextSiblingElement(childName)) {
        const std::string key = getAttribute(child, "key");
        if (key.empty())
            continue;
        auto match = std::find_if(definitions.begin(), definitions.end(),
                                  [&key](const Spec* spec) { return spec && spec->key == key; });
        if (match == definitions.end())
            continue;
        const int32_t index = (*match)->getIndex();
        if (index < 0 || size_t(index) >= definitions.size())
            continue;
        bool enabled = true;
        queryBoolAttribute(child, "enabled", enabled);
        Spec* spec = definitions[size_t(index)];
        auto held = std::find(list.begin(), list.end(), spec);
        if (enabled && held == list.end()) {
            logVerbose("enabling " + key);
            list.push_back(spec);
        } else if (!enabled && held != list.end()) {
            list.erase(held);
        }
    }
}

// Applies a resource change element (clear flags, then weapon, projectile,
// carry_item, vehicle and call children) to the group's five lists.
void applyResourceChanges(const ContentTables& definitions, SoldierGroup* group, const TiXmlElement* element);
