// The manager's answers to what the reference editor, the object inspector
// and the link lists ask about items: which items a user is offered, the
// tree images and shared captions, which properties are hidden, special,
// edited in English or focused, the link marks and the missing-link check,
// the designer's default font and the employee password call.
// InstallEditorAnswers puts them into the editors' hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TStringList;

// The class info's ciDefaultProp / ciFocusOnProp of the object's class; empty without one.
std::string ClassDefaultProperty(TObject* object);
std::string ClassFocusProperty(TObject* object);
// The class info's hidden properties (with its report-only ones when asked),
// then "ItemIdent" and "GUIDString" unless the user's role is 100008.
std::vector<std::string> HiddenProperties(TObject* object, bool reportOnly);
// The property is in the class info's English-preferred list; false without a class info.
bool IsEnglishEditedProperty(TObject* object, const std::string& name);
// With a class info: its special-edit list holds the name (cut at "^") or
// "*" but not "!name", or the name begins "viewpropsgroups_". Else false.
bool IsSpecialEditProperty(TObject* object, const std::string& name);

// Read at the end of the load (system parameter 132): rights decide which items are offered.
void SetRightsBasedVisibility(bool on);
bool RightsBasedVisibility();
// Whether lists offer the item: ShowItemsAlways, the class info's hidden
// items, the rights (when switched on), then the fixed class rules.
bool IsItemAllowed(TObject* item);
// The tree image of an item whose state changes its picture; empty otherwise.
std::string ItemImageName(TObject* item);
// "TDISCOUNTMARKUP" for discounts and their details, otherwise empty.
std::string SharedTypeCaption(TClass cls);

// "RefSetEmpPassword" on server with the dialog's code (the current
// password) answering a login challenge and the new password's salted stored
// form; an empty new password or a failed call raises the reference model's
// error. Neither password travels or is logged.
void SetEmployeePasswordOnServer(const std::string& server, const std::string& code, const std::string& password);

class TvqPropertyEditor;

// Whether an editor's value may stay empty: yes without objects or over
// objects whose values differ, no without a first object; otherwise no
// exactly when the value is empty and the property is required: by the
// editor, by the item's own required list, as "Name", or by the class info's
// required list.
bool PropertyValueMayBeEmpty(TvqPropertyEditor* editor);
// Whether an editor's row may move: not for a link property (collection
// name, "^", ...) into a collection that keeps its items in priority order.
bool PropertyRowMayMove(TvqPropertyEditor* editor);

// System parameter 158, "Courier New" when it is not set.
std::string ReceiptDesignerDefaultFont();

// The link lists' questions.
class TLinkPropCallBack {
 public:
  TLinkPropCallBack();
  ~TLinkPropCallBack();
  // 2 for a device of that cash station with its first flag set, else 0.
  int LinkMark(TObject* owner, TObject* item);
  // On its first use asks whether parameter 33 names "7036" and stays off
  // when not; then a reference item's link without a record in collection 1
  // raises 7036 unless its key is exempt.
  void CheckLinkListing(TObject* object, const std::string& name);
  bool Active() const { return active_; }
  const TStringList& Exempt() const { return *exempt_; }

 private:
  std::unique_ptr<TStringList> exempt_;
  bool active_ = true;
  bool asked_ = false;
};
TLinkPropCallBack& LinkPropCallBack();
// Back to a fresh callback (tests).
void ResetLinkPropCallBack();

// Whether some usable report server (collection 152) links an SQL database.
bool HasReportServerWithSQLBase();
// System parameters 82 and 83: 85 edits Name, resp. AltName, of the
// name-only classifier items (dishes, categories, ...) as a UTF-8 memo.
inline constexpr int32_t kParamNameMemo = 82;
inline constexpr int32_t kParamAltNameMemo = 83;
inline constexpr int32_t kNameMemoValue = 85;
// Binds Name and AltName of every name-only classifier item to the memo or
// to the rename-or-copy name editor, by the two parameters.
void RegisterNameEditorsByParameters();
// The end of the login's load ("Preparing..."): binds the name editors,
// warns when no report server
// can build cubes and reports (unless the ini says the installation has no
// reporting), and reads the rights-based visibility switch.
void PrepareManagerAfterLoad();

// Fills the editors' hooks with the answers above.
void InstallEditorAnswers();

}  // namespace vq
