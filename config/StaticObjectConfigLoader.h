#pragma once

#include "config/ContentFiles.h"

#include <string>

class ContentTables;
class PresentationFacet;
class StaticObjectSpec;
class TiXmlElement;

// Reads static object files into the game's list of static object
// specifications.
class StaticObjectConfigLoader {
public:
    // The presentation gives the destroy sounds and effects.
    StaticObjectConfigLoader(ContentTables& content, PresentationFacet& presentation)
        : mContent(content), mPresentation(presentation) {}
    ~StaticObjectConfigLoader() = default;
    StaticObjectConfigLoader(const StaticObjectConfigLoader&) = delete;
    StaticObjectConfigLoader& operator=(const StaticObjectConfigLoader&) = delete;

    ContentTables& getContent() const { return mContent; }
    PresentationFacet& getPresentation() const { return mPresentation; }
    LastTouchedRecord<StaticObjectSpec>& lastTouched() { return mLastTouched; }

private:
    ContentTables& mContent;
    PresentationFacet& mPresentation;
    LastTouchedRecord<StaticObjectSpec> mLastTouched;
};

// The entry the game's initialisation uses.
void loadStaticObjects(StaticObjectConfigLoader* loader, const std::string& path);
// A static_objects list, or a single static_object element.
void loadStaticObjectsFile(StaticObjectConfigLoader* loader, const std::string& path);
// One static_object element: a new specification, or one naming a file that
// amends the last specification of that file.
void loadStaticObjectList(StaticObjectConfigLoader* loader, const TiXmlElement* element);
void readStaticObjectSpec(StaticObjectConfigLoader* loader, const TiXmlElement* element, StaticObjectSpec& spec);
