#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// How this program offers a game as a server. Clients receive the binary
// form, which carries only what they show; the other fields keep what the
// receiving record held.
struct ServerSettings {
    int32_t server_port = 1234;
    std::string server_name;
    bool register_in_serverlist = true;
    // Empty: players may join any faction.
    std::vector<int32_t> client_factions;
    // 0 "match", 1 "forever", 2 "forever_and_match".
    int32_t persistency = 1;
    std::string comment;
    std::string url;
    int32_t max_players = 255;
    // Slots that peers from one address may hold together, loopback
    // included; below 1 counts as 1. Kept on the server, not sent.
    int32_t max_peers_per_address = 8;
    std::string mode;
    uint64_t platform_id = 0;
    std::string realm;
    // Upper-case SHA-256 hex of the secret followed by the realm name.
    std::string realm_secret_digest;
    // The same digest of the password; what the online services receive.
    std::string realm_password_digest;
    // Empty selects the built-in profile service address.
    std::string profile_server_url;

    void write(std::ostream& out) const;
    void read(std::istream& in);
    bool hasRealm() const { return !realm.empty(); }
};
