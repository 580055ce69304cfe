/*
 * Ends ENet's global state, so other ENet use comes before it.
 */
#include "network/Networking.h"

#include <enet/enet.h>

void shutdownNetworking() { enet_deinitialize(); }
