/*
 * Reads the addresses of the online services from an XML configuration file, and shuts down a
 * service's worker thread. The two functions are independent; the caller owns the thread, flag,
 * mutex and semaphore that the shutdown works on.
 */
#include "progression/OnlineServices.h"

#include "core/Semaphore.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

OnlineServiceAddresses readOnlineServiceAddresses(const std::string& configPath) {
    OnlineServiceAddresses addresses;
    TiXmlDocument config;
    if (!loadDocument(config, configPath))
        return addresses;
    const TiXmlElement* options = config.FirstChildElement("options");
    readChildText(options, "server_list_url", addresses.serverListMirrors[0]);
    readChildText(options, "server_list_mirror_url", addresses.serverListMirrors[1]);
    readChildText(options, "server_list_secure_url", addresses.serverListSecureBase);
    readChildText(options, "server_list_constant", addresses.serverListConstant);
    readChildText(options, "latest_version_url", addresses.latestVersionUrl);
    readChildText(options, "profile_server_default_url", addresses.defaultProfileServerUrl);
    readChildText(options, "nat_helper_host", addresses.natHelperHosts[0]);
    readChildText(options, "nat_helper_mirror_host", addresses.natHelperHosts[1]);
    return addresses;
}

void stopServiceWorker(std::mutex& mutex, bool& running, Semaphore& semaphore, std::thread& worker) {
    if (worker.joinable()) {
        {
            // The lock ends before the join: a worker that takes this mutex to read the flag could
            // otherwise never finish.
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
        }
        semaphore.post();
        worker.join();
    }
    // Comes after the join, as the worker may wait on the semaphore until then.
    semaphore.destroy();
}
