#include "app/commands/StartServer.h"

namespace Commands {

void StartServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
}

void StartServer::printUsage() {
    print(name + " server_port server_name client_max_start_rank register_in_serverlist");
    print("* server_port             0 - 65535");
    print("* server_name             ");
    print("* client_max_start_rank   0.0 - 1.0");
    print("* register_in_serverlist  0 / 1, false / true");
}

}  // namespace Commands
