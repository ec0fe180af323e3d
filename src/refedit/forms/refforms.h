// The editor forms of the reference collections as data: which collection or
// classifier each form shows, its class filter, tree options, caption and
// image, and which item classes each form is registered for. One generic
// form reads its row; the menu and the registry find forms by name. Forms
// whose own rules are not built yet have no row and count as missing.
// GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/window/refeditreg.h"
#include "rtl/forward.h"

namespace vq {

class TReferentItem;

// How a form reaches its data.
enum class TRefFormData : uint8_t {
  Coll,              // SetCollectionNo
  Classifier,        // SetClassifier with the collection, waiting for its load
  ClassifierNoWait,  // SetClassifier with the collection as it is
  Collections,       // SetCollections with the one collection
};

// Option bits of a form row.
enum : uint8_t {
  rfFlatTree = 0x01,
  rfOverviewOff = 0x02,
  // The root node is hidden after the inherited set-up.
  rfHideRoot = 0x04,
  // The caption is set and the image index left as the caller passed it.
  rfKeepImage = 0x08,
  // The root node is shown after the inherited set-up.
  rfShowRoot = 0x10,
  // The group-sequence header, or the items' in sequence editing mode,
  // shows the sequence picture (image 2).
  rfGroupsSeqImage = 0x20,
  rfItemsSeqImage = 0x40,
  // Items are never moved or copied by drag and drop or paste.
  rfNoMove = 0x80,
};

struct TRefFormRow {
  const char* Name;
  // Empty: the editor's own caption.
  const char* Caption;
  int Image;
  TRefFormData Data;
  int32_t RefNo;
  uint8_t Options;
  // Item class names separated by commas; empty: no class filter.
  const char* ClassFilter;
  // The tree depth; 0 keeps the editor's.
  int TreeDepth = 0;
  // The usage form of the items of UsageClasses ("Open usage"); empty: none.
  // The hint names the plural of UsageTitleClass, else of the first class.
  const char* UsageForm = "";
  const char* UsageClasses = "";
  const char* UsageTitleClass = "";
};

struct TRefFormRegistration {
  const char* Form;
  // Item class names separated by commas, registered in this order.
  const char* Classes;
  uint8_t Mask;
};

// The forms built from a row, in table order.
std::span<const TRefFormRow> RefFormRows();
// The registrations of the editor forms, in the order the program makes them.
std::span<const TRefFormRegistration> RefFormRegistrations();
// The class record of the form of that name (exact case); null when no row builds it.
TRefEditFormClass FindRefFormClass(std::string_view name);
// The row of a form class FindRefFormClass answered; null for other classes.
const TRefFormRow* RefFormRowOf(TRefEditFormClass formClass);
// Declares on form the usage form its row names (none when the row names
// none): forms of their own (price types, restaurant children) declare the
// same usage list as the row they stand for.
void DeclareRowUsageForm(TfmRefEdit& form, std::string_view rowName);

// What RegisterRefForms did: registrations made, and the ones left out
// ("Form: Class") because the form is not built or the class is unknown.
struct TRefFormRegistrationResult {
  int Registered = 0;
  std::vector<std::string> Missing;
};
// Registers every row of RefFormRegistrations whose form is built.
TRefFormRegistrationResult RegisterRefForms();

// A linked-system type made under another type (not the root) is a
// template: sets its isTemplate to 1 and answers true; other items and
// owners leave it as it is.
bool MarkLinkedSystemsTemplate(TReferentItem* item, TReferentItem* owner);

// The help topics of the tariffs' and the tariffication types' editors.
inline constexpr int kTariffsHelp = 103;
inline constexpr int kTarificationTypesHelp = 104;
// The system parameter whose value 2 narrows the award and penalty types on offer.
inline constexpr int32_t kParamAwardTypesSet = 186;

// A keyboard layout goes only to a keyboard type of its own type's module
// (name, case kept, and ident); anything else goes anywhere.
bool KeyboardLayoutMayGo(TReferentItem* item, TReferentItem* newParent);
// The class filter of the awards and penalties groups' editor: the groups
// and, for typesSet 2, seven type classes, else all eleven.
std::string AwardsPenaltiesGroupsClassFilter(int32_t typesSet);
// Whether a type of cls may be made under owner: a group whose own kind,
// else its nearest ancestor's (itemsKind), names a class info of cls or of
// an ancestor of it.
bool AwardPenaltyGroupAdmits(TReferentItem* owner, TClass cls);

// Splits a comma-separated list of class names.
std::vector<std::string> SplitClassNames(std::string_view list);

}  // namespace vq
