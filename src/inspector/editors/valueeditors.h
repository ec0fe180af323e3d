// Value editors that keep a plain text or number but decide what is shown,
// what typed text is accepted, or what a change does: an hour of the day, a
// card-reader device ident, a network name, a value whose 0 counts as empty,
// and the name of an item (system parameter 80: rename, create a copy, or
// ask).
#pragma once

#include <functional>
#include <string>

#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

struct tErrorDescr;
class TReferentItem;
extern tErrorDescr eNetNameCharacters;  // 5066

// 0..24 shown and stored; an empty text stores 255 (no hour) and shows empty.
class TFixedHourProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TFixedHourProperty, TvqIntegerProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  int GetEditLimit() override { return 2; }
};

// 0 is "Accept any".
class TMCRDeviceIdentPropertyEditor : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TMCRDeviceIdentPropertyEditor, TvqIntegerProperty);
  void GetValueText(std::string& text) override;
  TTypeKind GetPropKind() override { return tkLString; }
};

class TvqIntegerNonZeroProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TvqIntegerNonZeroProperty, TvqIntegerProperty);
  bool IsValueEmpty() override;
};

// No ":" (error 5066); longer than 16 characters is stored with a notice.
class TNetworkNameProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TNetworkNameProperty, TvqStringProperty);
  void internalSetValue(const std::string& value) override;
};
inline Hook<void(const std::string& text)> NetworkNameNoticeHook{[](const std::string&) {}};
// Without it the notice is never seen.
inline const TRequiredHook kNetworkNameNoticeRequired{"NetworkNameNoticeHook", NetworkNameNoticeHook,
                                                      TRequiredOf::AttendedPrograms};

// The Name or AltName of an item. For an item already stored, system
// parameter 80 says what a typed name does: 0 renames, 1 makes a copy of
// every inspected item under the new name (the originals keep theirs), 2
// asks which of the two, or to undo.
class TItemMNameEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TItemMNameEdit, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void internalSetValue(const std::string& value) override;
};
// The question with "Rename", "Create Copy" and "Undo": the button's index, 0..2.
int DefaultAskItemNameAction(const std::string& question);
// Makes a copy of item in its collection; adjust runs on the copy before
// its post. It copies through the collection (no children).
TReferentItem* DefaultCopyRenamedItem(TReferentItem* item, const std::function<void(TReferentItem*)>& adjust);

// Code and ExtCode: a value another item of the collection's code universe
// already holds asks whether to take the next free one instead (No changes
// nothing).
class TItemRefCodeEdit : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TItemRefCodeEdit, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  void internalSetValue(const std::string& value) override;
};
class TItemExtCodeEdit : public TItemRefCodeEdit {
  VQ_PROPERTY_EDITOR(TItemExtCodeEdit, TItemRefCodeEdit);
};

// A constant price of a formula: the largest 64-bit value is "not set" and
// shows "[Not specified]"; editable only on a formula of the constants kind.
class TPriceConstProperty : public TMoneyProperty {
  VQ_PROPERTY_EDITOR(TPriceConstProperty, TMoneyProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

class TvqABSMoneyNonZeroProperty : public TAbsMoneyProperty {
  VQ_PROPERTY_EDITOR(TvqABSMoneyNonZeroProperty, TAbsMoneyProperty);
  bool IsValueEmpty() override;
};

// A parameter's text value; masked, and only for one parameter at a time,
// when a parameter is flagged as a password.
class TParameterStringValue : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TParameterStringValue, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  bool AnyPassword();
};

// A parameter's value as a member of the enumeration its EnumType names,
// within its MinValue..MaxValue (both 0: the whole enumeration).
class TParameterEnumEdit : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TParameterEnumEdit, TvqPropertyEditor);
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return tkLString; }
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  const TTypeInfo* EnumType();
};

// The check table (collection 122) a cube scheme starts from, by name.
class TRootTableView : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TRootTableView, TvqPropertyEditor);
  bool GetAttribute(int attribute) override { return attribute == paReadOnly; }
  void GetValueText(std::string& text) override;
};

// The menu items a dosing device pours: "code name" of each, for every inspected device.
class TDosingDeviceLst : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TDosingDeviceLst, TvqPropertyEditor);
  bool GetAttribute(int attribute) override { return attribute == paReadOnly; }
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValueText(std::string& text) override;
};

// A receipt's fiscal-register print flags: the set of their captions.
class TFiscRegPrintFlagsPropertyEditor : public TUserSetProperty {
  VQ_PROPERTY_EDITOR(TFiscRegPrintFlagsPropertyEditor, TUserSetProperty);
};

// Registers the editors above for their properties, once.
void RegisterValueEditors();

}  // namespace vq
