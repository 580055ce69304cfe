#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Semaphore;

// Where the online services are. Nothing is built in: every address and the
// registration constant come from the options of config.xml, and what is
// not configured stays empty (its requests then fail at once).
struct OnlineServiceAddresses {
    // The server list service first, then its mirror; each ends in a slash.
    std::vector<std::string> serverListMirrors = std::vector<std::string>(2);
    // The first mirror over HTTPS, for registrations that name a realm.
    std::string serverListSecureBase;
    // Shared with the server list service; mixed into the registration key.
    std::string serverListConstant;
    std::string latestVersionUrl;
    // Used when the server settings name no profile service.
    std::string defaultProfileServerUrl;
    // The NAT helper server's host name, then its mirror's.
    std::vector<std::string> natHelperHosts = std::vector<std::string>(2);
};

// The children server_list_url, server_list_mirror_url,
// server_list_secure_url, server_list_constant, latest_version_url,
// profile_server_default_url, nat_helper_host and nat_helper_mirror_host of
// the file's options element.
OnlineServiceAddresses readOnlineServiceAddresses(const std::string& configPath);

// Clears the running flag under the mutex, wakes the worker and waits for it
// (a request under way finishes first), then destroys the semaphore. Does
// nothing to a worker that never started.
void stopServiceWorker(std::mutex& mutex, bool& running, Semaphore& semaphore, std::thread& worker);
