#pragma once

#include <string>

// Appends the SHA-256 digest of the text's bytes to out as 64 upper-case hex
// digits.
void sha256Hex(const std::string& text, std::string& out);

// AES-128 in CBC mode with PKCS #7 padding; the cipher bytes are written as
// blank-separated signed decimal numbers (-128 to 127). The key and the
// initialisation vector are 16 bytes each and come from the configuration;
// with any other length nothing is done and the result is empty.
std::string encryptToNumberText(const std::string& text, const std::string& key, const std::string& iv);
// The reverse: each number keeps its low 8 bits. Cipher bytes that do not
// decrypt give the empty text and an error line in the log.
std::string decryptFromNumberText(const std::string& text, const std::string& key, const std::string& iv);

// The CRC-32 (zlib's polynomial) of the text's bytes, its four bytes least
// significant first, as eight upper-case hex digits: "abc" gives C2412435.
std::string crc32Hex(const std::string& text);
// Server and client compare the CRC of a listing of their content values:
// floats with six significant digits in the stream's shortest general form
// (0.1, 25, 1e-05), flags as true or false, no separators.
void appendContentFloat(std::string& listing, float value);
void appendContentFlag(std::string& listing, bool value);
