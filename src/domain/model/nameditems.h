// The named base items of the domain: TNamedItem (a reference item with a
// name in two languages), the classifier base TClassifierItemBase (a node of
// the classifier trees) and the name-only classifier items. Both named
// branches share one name handling (TItemNames); every write of a name keeps
// at most 40 characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "domain/model/basetypes.h"
#include "refs/items/classif.h"
#include "refs/items/referent.h"

namespace vq {

// Refusal of a named item without a main-language name (533).
extern tErrorDescr eEmptyName;

// 533 when name is empty and the item's class publishes Name.
void RefuseEmptyName(TReferentItem* item, const dynstr040& name);

// Whether a named item whose display name is empty in both languages reads
// "#######" (the ini option AsteriskAsEmptyName, set at login; off by default).
bool AsteriskAsEmptyName();
void SetAsteriskAsEmptyName(bool on);
// The display name of a named item without any name, with the option on.
inline constexpr const char* kAsteriskName = "#######";

// Name, AltName and an always stored source ident over Base, a reference
// item class. The item-name pair works on AltName while the alternative data
// language is active; the caption answers AltName for the flag, else Name.
template <class Base>
class TItemNames : public Base {
 public:
  using Base::Base;
  virtual void SetName(const dynstr040& value) { FName = CutName(value); }
  virtual void SetAltName(const dynstr040& value) { FAltName = CutName(value); }
  int32_t GetSourceIdent() const override { return FSourceIdent; }
  void SetSourceIdent(int32_t value) override { FSourceIdent = value; }
  bool IsSourceIdentStored() const override { return true; }
  void SetItemName(const std::string& name) override {
    if (IsAltLanguageActive())
      SetAltName(dynstr040(name));
    else
      SetName(dynstr040(name));
  }
  std::string GetCaption(bool alternative) override { return (alternative ? FAltName : FName).Value(); }
  // The inherited display name; "#######" for none while AsteriskAsEmptyName is on.
  std::string GetItemName() override {
    std::string name = Base::GetItemName();
    return name.empty() && AsteriskAsEmptyName() ? std::string(kAsteriskName) : name;
  }
  // The inherited checks, then 533 for an empty Name.
  void Validate() override {
    Base::Validate();
    RefuseEmptyName(this, GetPublishedName());
  }
  // What the published Name reads: the stored name, unless a class shows another.
  virtual dynstr040 GetPublishedName() { return FName; }

  dynstr040 FName;
  dynstr040 FAltName;

 protected:
  int32_t FSourceIdent = 0;
};

// A reference item with Name and AltName and a source ident of its own.
class TNamedItem : public TItemNames<TReferentItem> {
  VQ_OBJECT(TNamedItem, TReferentItem)

 public:
  using TItemNames<TReferentItem>::TItemNames;
};

// The base of every classifier item of the domain: a node of the classifier
// trees.
class TClassifierItemBase : public TClassifierItem {
  VQ_OBJECT(TClassifierItemBase, TClassifierItem)

 public:
  using TClassifierItem::TClassifierItem;
  // The children of each priority collection among the leaves go in their
  // priority order (then by ident), so the copies line up as their sources
  // did; children of other collections keep their places.
  void ServerAssignChild(TReferentItem* source, uint8_t origin, const std::string& station,
                         const std::vector<TReferentItem*>& list) override;
};

// A classifier item with Name and AltName (published by descendants), its own
// source ident and the flag that the server assigns its children.
class TCustomNameOnlyClassifierItem : public TItemNames<TClassifierItemBase> {
  VQ_OBJECT(TCustomNameOnlyClassifierItem, TClassifierItemBase)

 public:
  using TItemNames<TClassifierItemBase>::TItemNames;
  // The inherited debug name, " (", Name and ")".
  std::string GetDebugName() const override;
  // Kept here; stored while the item is new, also when its creation waits
  // in the open transaction after its post: the server reads it there.
  bool IsAssignChildsOnServerStored() const override;
  bool GetAssignChildsOnServer() const override { return FAssignChildsOnServer; }
  void SetAssignChildsOnServer(bool value) override { FAssignChildsOnServer = value; }

  bool FAssignChildsOnServer = false;
};

class TNameOnlyClassifierItem : public TCustomNameOnlyClassifierItem {
  VQ_OBJECT(TNameOnlyClassifierItem, TCustomNameOnlyClassifierItem)

 public:
  using TCustomNameOnlyClassifierItem::TCustomNameOnlyClassifierItem;
};

}  // namespace vq
