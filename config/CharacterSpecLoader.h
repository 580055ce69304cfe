#pragma once

class CharacterSpec;
class ContentTables;
class PresentationFacet;

// One loading of a character specification: the content tables whose
// animation set and tags are used, the presentation whose sounds are bound,
// and the specification being filled. The loader makes the specification on
// demand and never deletes it: whoever takes it with getSpec owns it.
class CharacterSpecLoader {
public:
    void setContent(ContentTables* content) { mContent = content; }
    ContentTables* getContent() const { return mContent; }
    void setPresentation(PresentationFacet* presentation) { mPresentation = presentation; }
    PresentationFacet* getPresentation() const { return mPresentation; }
    void setSpec(CharacterSpec* spec) { mSpec = spec; }
    CharacterSpec* getSpec() const { return mSpec; }

private:
    ContentTables* mContent = nullptr;
    PresentationFacet* mPresentation = nullptr;
    CharacterSpec* mSpec = nullptr;
};
