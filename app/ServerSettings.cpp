/*
 * Turns the client-visible settings into a binary stream and back; read must take the fields in
 * the order write puts them.
 */
#include "app/ServerSettings.h"

#include "core/BinaryStream.h"

void ServerSettings::write(std::ostream& out) const {
    writeString(out, server_name, true);
    writeUnsigned(out, static_cast<uint32_t>(client_factions.size()));
    for (int32_t faction : client_factions)
        writeUnsigned(out, static_cast<uint32_t>(faction));
    // A negative value wraps here and the cast in read restores it: -1 travels as 4294967295.
    writeUnsigned(out, static_cast<uint32_t>(persistency));
    writeString(out, comment, true);
    writeString(out, url, true);
    writeUnsigned(out, static_cast<uint32_t>(max_players));
    writeUInt64(out, platform_id);
}

void ServerSettings::read(std::istream& in) {
    readString(in, server_name, false);
    client_factions.clear();
    int32_t count = 0;
    readInt32(in, count, false);
    // The count comes from the peer: the list grows only by values that
    // actually arrived.
    for (int32_t i = 0; i < count && in.good(); ++i) {
        uint32_t faction = 0;
        readUnsigned(in, faction, false);
        // Without this check a failed read would append a faction the peer never sent.
        if (!in)
            break;
        client_factions.push_back(static_cast<int32_t>(faction));
    }
    uint32_t value = 0;
    readUnsigned(in, value, false);
    persistency = static_cast<int32_t>(value);
    readString(in, comment, false);
    readString(in, url, false);
    // Cleared so that persistency cannot carry over into max_players.
    value = 0;
    readUnsigned(in, value, false);
    max_players = static_cast<int32_t>(value);
    readUInt64(in, platform_id, false);
}
