#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// A text placed so that its last byte is the last readable byte before a page
// that cannot be read: any read past its end faults at once, even from a
// library that is not instrumented for the address sanitizer.
class GuardedText {
public:
    explicit GuardedText(const std::string& text);
    ~GuardedText();
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    std::string_view view() const { return std::string_view(mText, mSize); }
    const char* data() const { return mText; }

private:
    char* mMapping = nullptr;
    size_t mMappingSize = 0;
    const char* mText = nullptr;
    size_t mSize = 0;
};

// Texts that end inside a multi-byte character: every lead byte of two, three
// and four bytes (and the first continuation of the longer ones), after a
// plain document and after one that begins with a declaration; first the text
// once found to make the XML library read past its end.
std::vector<std::string> textsEndingMidCharacter();

}  // namespace TestSupport
