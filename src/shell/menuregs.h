// The program-wide registrations the manager makes at start-up, as data: the
// link types, each bound to the item class its links point at (and through
// it to the target collection and the editor form of that class). A row
// whose type or class the program does not have yet stays in the table and
// is reported as missing. GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vq {

struct TLinkTypeRegistration {
  const char* LinkType;
  // The item class; when the program has no class of that name, the same
  // name with the product prefix ("TVQ7", "Tvq7") in place of "T".
  const char* ItemClass;
  // Bit 0: no editor form.
  uint32_t Flags;
};

std::span<const TLinkTypeRegistration> LinkTypeRegistrations();

struct TMenuRegistrationResult {
  int Registered = 0;
  // "LinkType: ItemClass" of the rows left out.
  std::vector<std::string> Missing;
};
// Registers every link type of the table the program has; the editor forms
// must be registered first, since each link takes the form of its class.
TMenuRegistrationResult RegisterMenuLinkTypes();

}  // namespace vq
