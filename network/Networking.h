#pragma once

// Releases the networking library at shutdown.
void shutdownNetworking();
