#pragma once

#include <cstdint>
#include <string>

// djb2 over the text's bytes (taken as signed) up to its first zero byte, as
// unsigned decimal text; names the players' profile files.
std::string hashText(const std::string& text);
uint32_t hashBytes(const char* bytes);
