#pragma once

#include <tinyxml.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// What a drawing program would trip over in a map drawing the tools write:
// ids missing or used twice, shapes painted with nothing, path data beyond
// the commands M, m, L, l, C and c or ending in a blank.
struct DrawingFaults {
    std::set<std::string> ids;
    std::vector<std::string> repeatedIds;
    std::vector<std::string> unpainted;
    std::vector<std::string> badPaths;
};

inline bool isPaintedStyle(const char* style) {
    if (!style)
        return false;
    const std::string text(style);
    for (const char* key : {"fill:", "stroke:"}) {
        size_t at = text.find(key);
        if (at != std::string::npos && text.compare(at + std::string(key).size(), 4, "none") != 0)
            return true;
    }
    return false;
}

inline bool isPlainPathData(const std::string& data) {
    if (data.empty() || data.back() == ' ')
        return false;
    for (char c : data) {
        if (std::isalpha(static_cast<unsigned char>(c)) && std::string("MmLlCc").find(c) == std::string::npos)
            return false;
    }
    return true;
}

// Walks every element below the given one.
inline void inspectDrawing(const TiXmlElement* element, DrawingFaults& faults) {
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* id = child->Attribute("id");
        const std::string name = id ? id : child->ValueStr() + " without id";
        if (!id || !faults.ids.insert(id).second)
            faults.repeatedIds.push_back(name);
        if ((child->ValueStr() == "rect" || child->ValueStr() == "path") && !isPaintedStyle(child->Attribute("style")))
            faults.unpainted.push_back(name);
        if (child->ValueStr() == "path" && !isPlainPathData(child->Attribute("d") ? child->Attribute("d") : ""))
            faults.badPaths.push_back(name);
        inspectDrawing(child, faults);
    }
}

}  // namespace TestSupport
