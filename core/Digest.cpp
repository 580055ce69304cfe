/*
 * Turns text into digests and ciphers by running it through Crypto++ filter chains, each pumped to
 * its end inside the StringSource constructor. The two cipher functions mirror each other: one
 * prints the cipher bytes as numbers, the other gathers the numbers back into bytes before it
 * decrypts, and both check the key lengths first. The append functions fix the text form of listed
 * values, so changing that form changes any checksum taken over them.
 */
#include "core/Digest.h"

#include "core/Log.h"
#include "core/TextConverter.h"

#include <cryptopp/aes.h>
#include <cryptopp/crc.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <sstream>

namespace {

bool validKeyAndIv(const std::string& key, const std::string& iv) {
    if (key.size() == CryptoPP::AES::DEFAULT_KEYLENGTH && iv.size() == CryptoPP::AES::BLOCKSIZE)
        return true;
    log("ERROR, cipher key and initialisation vector must be 16 bytes each");
    return false;
}

// The pointer is valid only while the text lives and stays unchanged.
const CryptoPP::byte* bytesOf(const std::string& text) {
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

}  // namespace

void sha256Hex(const std::string& text, std::string& out) {
    CryptoPP::SHA256 hash;
    // The source owns the chained filters and deletes them, so they are created with new and never
    // freed here.
    CryptoPP::StringSource source(
        text, true, new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), true)));
}

std::string encryptToNumberText(const std::string& text, const std::string& key, const std::string& iv) {
    if (!validKeyAndIv(key, iv))
        return std::string();
    std::string cipher;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(bytesOf(key), key.size(), bytesOf(iv));
    CryptoPP::StringSource source(text, true,
                                  new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipher)));
    std::string result;
    // A byte takes at most five characters: "-128" and its blank.
    result.reserve(cipher.size() * 5);
    for (size_t i = 0; i < cipher.size(); ++i) {
        if (i > 0)
            result += ' ';
        // The cast through signed char gives byte 0xFF as -1 on every platform, whether or not
        // plain char is signed.
        result += std::to_string(static_cast<int>(static_cast<signed char>(cipher[i])));
    }
    return result;
}

std::string decryptFromNumberText(const std::string& text, const std::string& key, const std::string& iv) {
    if (!validKeyAndIv(key, iv))
        return std::string();
    std::string cipher;
    std::istringstream parts(text);
    std::string part;
    // The mask undoes the sign: -1 becomes 0xFF again, -128 becomes 0x80.
    while (parts >> part)
        cipher += static_cast<char>(TextConverter::parseInt(part) & 0xFF);
    std::string plain;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(bytesOf(key), key.size(), bytesOf(iv));
        CryptoPP::StringSource source(
            cipher, true, new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain)));
    } catch (const CryptoPP::Exception& e) {
        log("ERROR, failed to decrypt text: " + e.GetWhat());
        // Blocks decrypted before the failure may already be in plain, so a fresh empty text is
        // returned instead.
        return std::string();
    }
    return plain;
}

std::string crc32Hex(const std::string& text) {
    std::string out;
    CryptoPP::CRC32 crc;
    CryptoPP::StringSource source(
        text, true, new CryptoPP::HashFilter(crc, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), true)));
    return out;
}

void appendContentFloat(std::string& listing, float value) {
    // A new stream for each value keeps the default format, on which both sides' listings must
    // agree.
    std::ostringstream text;
    text << value;
    listing += text.str();
}

void appendContentFlag(std::string& listing, bool value) { listing += value ? "true" : "false"; }
