/*
 * Places text directly against an unreadable page and builds texts that break off inside a UTF-8
 * character. The mapping is private to each object and is released as a whole, guard page
 * included.
 */
#include "tests/support/GuardedText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace TestSupport {

GuardedText::GuardedText(const std::string& text) : mSize(text.size()) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages with at least one even for empty text: with 4096-byte pages, 5000
    // bytes need 8192 readable ones and the text starts at offset 3192.
    const size_t readable = (text.size() / page + 1) * page;
    mMappingSize = readable + page;
    void* mapping = mmap(nullptr, mMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::runtime_error("mmap failed");
    mMapping = static_cast<char*>(mapping);
    if (mprotect(mMapping + readable, page, PROT_NONE) != 0) {
        munmap(mMapping, mMappingSize);
        throw std::runtime_error("mprotect failed");
    }
    // No terminating zero follows the text, so a reader must go by the size.
    char* start = mMapping + readable - text.size();
    if (!text.empty())
        std::memcpy(start, text.data(), text.size());
    mText = start;
}

GuardedText::~GuardedText() { munmap(mMapping, mMappingSize); }

std::vector<std::string> textsEndingMidCharacter() {
    std::vector<std::string> texts = {
        "<?xmle=\"p\"><stats kills=\"1\"/></person version=\"1.0\"?><result><!-- c -->\xD6"};
    const std::string leads[] = {"\xC2", "\xD6", "\xDF", "\xE0", "\xE2\x82", "\xEF", "\xF0", "\xF0\x9F", "\xF0\x9F\x98",
                                 "\xF4"};
    const std::string bodies[] = {"", "<a>", "<a b=\"", "<a>text ", "<!-- c ",
                                  "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>",
                                  "<?xml version=\"1.0\"?><a b='"};
    // Pairs each of the 8 bodies with each of the 10 leads, which makes 81 texts with the first.
    for (const std::string& body : bodies) {
        for (const std::string& lead : leads)
            texts.push_back(body + lead);
    }
    return texts;
}

}  // namespace TestSupport
