// The program-wide registrations the manager makes at start-up, as data: the
// link types and link properties, each bound to the item class its links point at (and through
// it to the target collection and the editor form of that class). A row
// whose type or class the program does not have yet stays in the table and
// is reported as missing. GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vq {

class TReferentItem;
class TvqPropertyEditor;
using TRefItemFilter = bool (*)(TReferentItem* item, TvqPropertyEditor* editor);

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

// A link of one named property (or, owner null, of every property of the
// type) into the collection of ItemClass, offering what Filter admits.
struct TLinkPropertyRegistration {
  const char* PropType;
  const char* Owner;
  const char* PropName;
  const char* ItemClass;
  TRefItemFilter Filter;
  uint32_t Flags;  // bit 0: no editor form
};
std::span<const TLinkPropertyRegistration> LinkPropertyRegistrations();

// A link of one named property into a collection given by number; Editor
// names the property editor when it is not the plain link editor.
struct TLinkByRefNoRegistration {
  const char* PropType;
  const char* Owner;
  const char* PropName;
  int32_t RefNo;
  TRefItemFilter Filter;
  const char* Editor;
};
std::span<const TLinkByRefNoRegistration> LinkByRefNoRegistrations();

// Both tables in their order, after the link types. A row counts as missing
// when its owner has no published property of that name and type, its
// target class is not in the program, or its named editor is not built.
TMenuRegistrationResult RegisterMenuLinkProperties();
// The plain link rows of both tables whose owner publishes the property, as
// the static reference properties the loader checks after the login; set
// rows stay out. Replaces earlier registrations; answers how many.
int RegisterStaticLinkProperties();

// The program-wide captions of component properties, band by band (a later
// entry overwrites an earlier one of the same name, the start entries
// included); answers how many were made.
int RegisterMenuCaptions();

// The filters of suitable items by their number, 1..17 (null otherwise).
TRefItemFilter SuitableItemsFilter(int number);

}  // namespace vq
