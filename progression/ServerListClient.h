#pragma once

// Registers the server in the maker's server list and keeps it there.
class ServerListClient {
public:
    ServerListClient() = default;
    virtual ~ServerListClient() = default;
    ServerListClient(const ServerListClient&) = delete;
    ServerListClient& operator=(const ServerListClient&) = delete;
};
