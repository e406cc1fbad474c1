#pragma once

namespace korvid {

// Where the update check asks, chosen per build of the plug-in: the product's service, or
// loopback servers for the tests.
struct UpdateEndpoints {
    const char* probeHost;
    // Replaces the system's trust store for the probe when not empty.
    const char* probeTrustFile;
    const char* documentUrl;
};

extern const UpdateEndpoints updateEndpoints;

} // namespace korvid
