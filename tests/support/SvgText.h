#pragma once

#include <string>

namespace TestSupport {

// A whole map drawing around the given groups.
inline std::string svgFile(const std::string& groups) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n" +
           groups + "</svg>\n";
}

// A labelled group of the drawing, with an optional transform.
inline std::string group(const std::string& label, const std::string& content = "", const std::string& transform = "") {
    return "<g inkscape:label=\"" + label + "\"" + (transform.empty() ? "" : " transform=\"" + transform + "\"") +
           ">" + content + "</g>\n";
}

}  // namespace TestSupport
