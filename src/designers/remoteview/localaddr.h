// The computer's IPv4 addresses, for the remote view to name the one a cash
// station streams its screen to.
#pragma once

#include <string>
#include <vector>

namespace vq {

// Clears list and adds every IPv4 address of every interface that is up, in
// the system's order, as dotted text; false when the system cannot list them.
bool ListLocalAddresses(std::vector<std::string>& list);

}  // namespace vq
