#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command-line words: bare words ("verbose", "+connect") and key=value
// words ("map=", "max_mtu="). A key matches the first word that begins with
// it, ignoring the word's case, so keys are written in lower case.
using ArgumentList = std::vector<std::string>;

// The value after "=" of the first matching word, trimmed; out is untouched
// when no word matches.
bool findArgumentValue(const ArgumentList& arguments, const std::string& key, std::string& out);
bool findArgument(const ArgumentList& arguments, const std::string& key, int32_t* index = nullptr);
void removeArgument(ArgumentList& arguments, const std::string& key);
