/*
 * Pins the byte layout that ServerSettings::write produces and checks how read takes it back. The
 * first test compares the written bytes in hex, then reads them into a fresh record to show which
 * fields travel and which stay at the receiver's defaults. The second builds its streams by hand,
 * in the field order that read expects, to feed it faction counts that write would not produce.
 */
#include "app/ServerSettings.h"

#include "core/BinaryStream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Iterating as unsigned char keeps bytes from 0x80 up positive, so the shift yields an index from
// 0 to 15. The byte 0x73 becomes "73".
std::string hex(const std::string& bytes) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

}  // namespace

TEST(ServerSettings, BinaryFormCarriesOnlyWhatClientsShow) {
    ServerSettings sent;
    sent.server_name = "srv";
    sent.client_factions = {0, 2};
    sent.persistency = 2;
    sent.url = "u";
    sent.max_players = 8;
    sent.platform_id = 0x0000000100000002ull;
    sent.server_port = 4000;
    sent.register_in_serverlist = false;
    sent.mode = "coop";
    sent.realm = "realm";
    sent.realm_secret_digest = "AB";
    sent.realm_password_digest = "CD";
    sent.profile_server_url = "https://example.invalid/";
    std::ostringstream out;
    sent.write(out);
    // Integers go out with the low byte first, and strings follow a four-byte length. The fifth
    // row is the empty comment, a bare zero length.
    EXPECT_EQ("03000000737276"
              "02000000"
              "0000000002000000"
              "02000000"
              "00000000"
              "0100000075"
              "08000000"
              "0200000001000000",
              hex(out.str()));
    // 7 for the name, 4 + 8 for the factions, 4 persistency, 4 comment, 5 url, 4 players and 8
    // platform id.
    EXPECT_EQ(44u, out.str().size());

    std::istringstream in(out.str());
    ServerSettings received;
    received.read(in);
    // Still good because read takes exactly the 44 bytes and never reaches past the end.
    EXPECT_TRUE(in.good());
    EXPECT_EQ("srv", received.server_name);
    EXPECT_EQ((std::vector<int32_t>{0, 2}), received.client_factions);
    EXPECT_EQ(2, received.persistency);
    EXPECT_EQ("", received.comment);
    EXPECT_EQ("u", received.url);
    EXPECT_EQ(8, received.max_players);
    EXPECT_EQ(0x0000000100000002ull, received.platform_id);
    // What the form does not carry keeps the receiver's defaults.
    EXPECT_EQ(1234, received.server_port);
    EXPECT_TRUE(received.register_in_serverlist);
    EXPECT_EQ("", received.mode);
    EXPECT_FALSE(received.hasRealm());
    EXPECT_EQ("", received.realm_secret_digest);
    EXPECT_EQ("", received.realm_password_digest);
    EXPECT_EQ("", received.profile_server_url);
}

TEST(ServerSettings, FactionCountsThatAreNotPositiveOrNotBackedByBytes) {
    for (int32_t count : {0, -3}) {
        std::ostringstream out;
        writeString(out, "s", true);
        writeInt32(out, count);
        writeUnsigned(out, 0);  // persistency
        writeString(out, "c", true);
        writeString(out, "", true);
        writeUnsigned(out, 16);
        writeUInt64(out, 9);
        std::istringstream in(out.str());
        ServerSettings received;
        // A preset entry shows that read replaces the list even when the count adds nothing.
        received.client_factions = {5};
        received.read(in);
        EXPECT_TRUE(received.client_factions.empty()) << count;
        EXPECT_EQ(0, received.persistency);
        EXPECT_EQ("c", received.comment);
        EXPECT_EQ(16, received.max_players);
        EXPECT_EQ(9u, received.platform_id);
    }

    // A peer claiming a billion factions followed by two: the list ends
    // with the stream.
    std::ostringstream out;
    writeString(out, "s", true);
    writeInt32(out, 1000000000);
    writeUnsigned(out, 1);
    writeUnsigned(out, 3);
    std::istringstream in(out.str());
    ServerSettings received;
    received.read(in);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), received.client_factions);
    // The third faction read runs past the end, so the stream has failed by the time read returns.
    EXPECT_FALSE(in.good());
}
