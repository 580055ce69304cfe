/*
 * Finds, indexes and removes command-line words, all through findWord, so the functions agree on
 * which word a key means.
 */
#include "core/Arguments.h"

#include "core/StringUtil.h"

#include <algorithm>

namespace {

// A prefix is enough: the key "map" also finds "maps", while "map=" does not.
ArgumentList::const_iterator findWord(const ArgumentList& arguments, const std::string& key) {
    return std::find_if(arguments.begin(), arguments.end(),
                        [&](const std::string& word) { return startsWith(word, key); });
}

}  // namespace

bool findArgumentValue(const ArgumentList& arguments, const std::string& key, std::string& out) {
    auto word = findWord(arguments, key);
    if (word == arguments.end())
        return false;
    out = valueAfterEquals(*word);
    return true;
}

bool findArgument(const ArgumentList& arguments, const std::string& key, int32_t* index) {
    auto word = findWord(arguments, key);
    if (word == arguments.end())
        return false;
    if (index)
        *index = static_cast<int32_t>(word - arguments.begin());
    return true;
}

void removeArgument(ArgumentList& arguments, const std::string& key) {
    auto word = findWord(arguments, key);
    // Removes the first match only; a repeated word stays and is found by the next lookup.
    if (word != arguments.end())
        arguments.erase(word);
}
