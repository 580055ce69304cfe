#include "network/Server.h"
#include "tests/support/Fuzz.h"
#include "tests/support/NetworkTestAids.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A server whose host's last read datagram the test sets.
class DatagramServer : public TestSupport::TestServer {
public:
    bool admit(const std::string& datagram, uint16_t fromPort = 5000) {
        bytes.assign(datagram.begin(), datagram.end());
        enetHost->receivedData = bytes.data();
        enetHost->receivedDataLength = bytes.size();
        enetHost->receivedAddress.host = loopback();
        enetHost->receivedAddress.port = fromPort;
        return admitDatagram();
    }
    ENetPeer& firstPeer() { return enetHost->peers[0]; }

private:
    std::vector<uint8_t> bytes;
};

void bigEndian(std::string& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// Peer 0's datagram header, without a sent time.
std::string header() { return std::string(2, '\0'); }

// A fragment of a reliable packet of that total length, its first.
std::string fragment(uint16_t sequence, uint32_t totalLength) {
    std::string out(1, char(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    out.push_back('\0');
    bigEndian(out, sequence, 2);
    bigEndian(out, sequence, 2);
    bigEndian(out, 16, 2);
    bigEndian(out, (totalLength + 15) / 16, 4);
    bigEndian(out, 0, 4);
    bigEndian(out, totalLength, 4);
    bigEndian(out, 0, 4);
    return out + std::string(16, 'x');
}

}  // namespace

// A peer that has not authenticated may have only a few kilobytes put
// together for it, however its fragments are packed; what is not ENet's to
// take (another sender, an unknown command, a cut header) is left to ENet.
TEST(ServerReassembly, APeerBeforeItsAuthenticationStartsOnlySmallPackets) {
    using Network::Server;
    DatagramServer server;
    ENetPeer& peer = server.firstPeer();
    peer.address.host = DatagramServer::loopback();
    peer.address.port = 5000;
    const uint32_t bound = uint32_t(Server::UNAUTHENTICATED_WAITING_BYTES);
    struct Case {
        const char* name;
        std::string datagram;
        bool admitted;
    };
    const Case cases[] = {
        {"its authentication's fragments", header() + fragment(1, 4096), true},
        {"a packet of the bound", header() + fragment(1, bound), false},
        {"two starts packed in one datagram", header() + fragment(1, bound / 2 + 8) + fragment(2, bound / 2 + 8),
         false},
        {"a mebibyte behind an unknown command", header() + std::string(4, char(13)) + fragment(1, 1 << 20), true},
        {"a cut header", std::string(1, '\0'), true},
        {"a cut fragment", header() + fragment(1, 1 << 20).substr(0, 20), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.admit(c.datagram), c.admitted) << c.name;
    EXPECT_TRUE(server.admit(header() + fragment(1, 1 << 20), 5001)) << "another sender's";
    EXPECT_EQ(server.getDroppedDatagrams(), 2u);
}

// Random datagrams from the peer's address: read within their bytes.
TEST(ServerReassembly, FuzzedDatagramsAreReadWithinTheirBytes) {
    DatagramServer server;
    ENetPeer& peer = server.firstPeer();
    peer.address.host = DatagramServer::loopback();
    peer.address.port = 5000;
    const std::vector<std::string> seeds = {header() + fragment(1, 4096),
                                            header() + fragment(1, 1 << 20) + fragment(2, 64),
                                            std::string("\x80\x00\x12\x34", 4) + fragment(3, 100)};
    TestSupport::fuzzBytes(seeds, 71, 3000, [&](const std::string& datagram) { server.admit(datagram); });
}
