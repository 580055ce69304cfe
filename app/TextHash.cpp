/*
 * Hashes a zero-terminated byte string in wrapping 32-bit arithmetic; "a" gives 5381 * 33 + 97 =
 * 177670.
 */
#include "app/TextHash.h"

uint32_t hashBytes(const char* bytes) {
    uint32_t hash = 5381;
    for (; *bytes != '\0'; ++bytes)
        hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*bytes)));
    return hash;
}

std::string hashText(const std::string& text) { return std::to_string(hashBytes(text.c_str())); }
