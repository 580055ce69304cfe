#pragma once

#include <tinyxml.h>

#include <string>

namespace TestSupport {

// A parsed XML text whose root element a test hands to a reader.
struct XmlText {
    explicit XmlText(const std::string& text) { document.Parse(text.c_str()); }
    const TiXmlElement* root() const { return document.RootElement(); }
    TiXmlDocument document;
};

}  // namespace TestSupport
