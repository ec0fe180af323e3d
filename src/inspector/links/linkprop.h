// Link properties: the registry that tells for each link type (or owning
// class and property name) which collection a 32-bit link points into, and
// the property editor that shows a link by its item's caption, offers the
// suitable items of the target collection in a drop-down sorted by
// description, opens the chooser of the reference editor (through a hook
// the editor library fills) and toggles item codes. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inspector/base/propedit.h"
#include "rtl/hook.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TSuitableFilter;
struct TSuitableItemInfo;
struct TRefComboItems;

// An extra test a candidate item must pass.
using TRefItemFilter = bool (*)(TReferentItem* item, TvqPropertyEditor* editor);

// One registration; records live until the program ends.
struct TRefPropInfo {
  const TTypeInfo* TypeInfo = nullptr;
  TClass OwnerClass = nullptr;
  std::string PropName;
  int32_t RefNo = 0;
  // The reference editor's form class for choosing, opaque here.
  const void* EditFormClass = nullptr;
  TRefItemFilter ItemFilter = nullptr;
  TClass ItemClass = nullptr;
};

// The form registered for an item class in the reference editor (null:
// none); the editor library installs it.
inline Hook<const void*(TClass itemClass)> RefEditFormForClassHook{[](TClass) -> const void* { return nullptr; }};

// A chooser request: the form opened modally for one item of ItemClass in
// Collection, Current focused, offering what Accept admits. The answer is
// the chosen item, or null when the user cancelled.
struct TRefChooseRequest {
  const void* FormClass = nullptr;
  TClass ItemClass = nullptr;
  TReferentCollection* Collection = nullptr;
  TReferentItem* Current = nullptr;
  int Mode = 4;  // look-up for one item
  std::function<bool(TReferentItem*)> Accept;
};
inline Hook<TReferentItem*(const TRefChooseRequest& request)> RefChooseItemHook{
    [](const TRefChooseRequest&) -> TReferentItem* { return nullptr; }};
// The flags byte of a value-list entry for (inspected object, item); bit 2 is bold.
inline Hook<uint8_t(TObject* instance, TReferentItem* item)> LinkPropFlagsHook{
    [](TObject*, TReferentItem*) -> uint8_t { return 0; }};
// Called before the items are listed.
inline Hook<void(TvqPropertyEditor* editor)> LinkBeforeListHook{[](TvqPropertyEditor*) {}};
inline const TRequiredHook kLinkPropFlagsRequired{"LinkPropFlagsHook", LinkPropFlagsHook};
inline const TRequiredHook kLinkBeforeListRequired{"LinkBeforeListHook", LinkBeforeListHook};

// Registration: nothing without a type and an item class. Bit 0 of flags:
// no editor form. The editor is registered for (type, class, name).
void RegisterRefProperty(const TTypeInfo* typeInfo, TClass ownerClass, const std::string& propName, uint32_t flags,
                         TRefItemFilter itemFilter, TClass itemClass);
void RegisterRefPropertyType(const TTypeInfo* typeInfo, TClass itemClass, uint32_t flags);
// Nothing without a type or with a negative number; editorClass null gives TRefProperty.
void RegisterRefPropertyByRefNo(const TTypeInfo* typeInfo, TClass ownerClass, const std::string& propName,
                                TvqPropertyEditorClass editorClass, TRefItemFilter itemFilter,
                                const void* editFormClass, int32_t refNo);
// Newest first: same type, owner nil or an ancestor of cls (cls nil: not
// tested), name empty or equal ignoring case.
const TRefPropInfo* FindRefPropInfo(const TTypeInfo* typeInfo, TClass cls, const std::string& propName);
// Newest first: owner an ancestor of cls, same number, the name a published
// integer property of cls.
const TRefPropInfo* FindRefPropInfoForClass(TClass cls, int32_t refNo);
void EnumRefPropInfos(const std::function<void(const TRefPropInfo& info, int index)>& proc);

// The caption of a link target: with codes, "code name" for a named item
// that publishes Code.
std::string LinkItemCaption(TReferentItem* item, bool showCodes);
// -1 without status; 0 usable; else active 1, inactive 2, draft 3, deleted 4.
int LinkItemImageIndex(TReferentItem* item);

class TRefProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TRefProperty, TvqPropertyEditor);
  TRefProperty(TObject* owner, int count, TvqPropertyEditor* parent);

  void internalSetValue(const std::string& value) override;
  void ButtonClick(TEditInfo& info) override;
  bool HasAttribute(int attribute) override;
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  void GetEditorKey(std::string& key) override;
  bool AllEqual() override;
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValue(std::string& value) override;
  void GetCurrentEntry(const TvqGetValueProc& proc) override;
  void GetValues(const TvqGetValueProc& proc) override;

  virtual void SetRefValue(int32_t value);
  virtual int32_t GetValueAt(int index);
  virtual int32_t GetRefName();
  virtual TClass GetItemClass();
  virtual const void* GetEditFormClass();
  virtual void InfoChanged() {}
  virtual std::string GetAnyValueCaption() { return {}; }
  virtual int32_t DefaultValue() { return 0; }
  virtual bool SuitableItem(const TSuitableItemInfo& info);
  virtual bool SelectItem(int32_t& value);
  virtual bool CanSelectItem();
  virtual bool CanOpenItem() { return CanSelectItem(); }
  virtual bool IsAnyValueCaptionEmpty() { return GetAnyValueCaption().empty(); }
  // Lets an editor add entries of its own to the sorted drop-down or describe them.
  virtual void AdjustComboItems(TRefComboItems& items) {}

  bool HasSuitableItems();
  void SelectFromForm();
  const TRefPropInfo* Info() const { return info_; }
  bool ShowCodes = true;
  bool NoAnyValueCaption = false;

 protected:
  // The flags character of an entry: 1 OR the hook's byte.
  std::string FlagsChar(TReferentItem* item);
  // The property name as the filters' path, so that "ClassificatorGroups^12"
  // rows filter by their group.
  std::string PropPath();

 private:
  const TRefPropInfo* info_ = nullptr;
  bool refNoResolved_ = false;
  int16_t cachedRefNo_ = 0;
  TClass classRefNoFor_ = nullptr;
  int32_t classRefNo_ = 0;
  // The suitable-item filter, looked up once per binding.
  bool filterFound_ = false;
  const TSuitableFilter* filter_ = nullptr;
};

// One entry of the in-place drop-down: built from the editor's raw values,
// sorted by description in the user's collation.
struct TRefComboEntry {
  int Tag = 0;  // the flags character's code; bit 2 draws bold
  std::string Value;
  std::string Description;
  int Image = -1;
  TReferentItem* Item = nullptr;
};
struct TRefComboItems {
  std::vector<TRefComboEntry> Entries;
  bool UseStatusImages = false;
};
// RebuildItems: anyValueCaption names -1; rootText names 0 ("All" in the root variant).
TRefComboItems BuildRefComboItems(const std::vector<std::pair<std::string, TObject*>>& raw, bool showCodes,
                                  const std::string& anyValueCaption, const std::string& rootText = {});
// The values and sorted entries of an editor's drop-down.
TRefComboItems RefComboItemsOf(TRefProperty& editor);
// What a link row shows for its value outside the in-place editor: the
// description the drop-down gives the current entry (the linked item's
// caption, the any-value caption); value itself when it names no entry.
std::string RefShownText(TRefProperty& editor, const std::string& value);

}  // namespace vq
