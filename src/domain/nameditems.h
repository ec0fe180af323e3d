// The named base items of the domain: TNamedItem (a reference item with a
// name in two languages) and the name-only classifier items. Every write of
// a name keeps at most 40 characters.
#pragma once

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "domain/basetypes.h"
#include "refs/referent.h"

namespace vq {

// Refusal of a named item without a main-language name (533).
extern tErrorDescr eEmptyName;

// A reference item with Name and AltName and a source ident of its own.
class TNamedItem : public TReferentItem {
  VQ_OBJECT(TNamedItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  virtual void SetName(const dynstr040& value) { FName = CutName(value); }
  virtual void SetAltName(const dynstr040& value) { FAltName = CutName(value); }
  int32_t GetSourceIdent() const override { return FSourceIdent; }
  void SetSourceIdent(int32_t value) override { FSourceIdent = value; }
  bool IsSourceIdentStored() const override { return true; }
  // The item-name pair works on AltName while the alternative data language is active.
  void SetItemName(const std::string& name) override;
  std::string GetCaption(bool alternative) override { return (alternative ? FAltName : FName).Value(); }
  // The inherited checks, then 533 for an empty Name.
  void Validate() override;

  dynstr040 FName;
  dynstr040 FAltName;

 protected:
  int32_t FSourceIdent = 0;
};

// The base of every classifier item of the domain. It descends from the
// reference item until classifier trees are part of the reference model;
// the tree-dependent rules (secondary keys, children) join it then.
class TClassifierItemBase : public TReferentItem {
  VQ_OBJECT(TClassifierItemBase, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
};

// A classifier item with Name and AltName (published by descendants), its own
// source ident and the flag that the server assigns its children.
class TCustomNameOnlyClassifierItem : public TClassifierItemBase {
  VQ_OBJECT(TCustomNameOnlyClassifierItem, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  virtual void SetName(const dynstr040& value) { FName = CutName(value); }
  virtual void SetAltName(const dynstr040& value) { FAltName = CutName(value); }
  int32_t GetSourceIdent() const override { return FSourceIdent; }
  void SetSourceIdent(int32_t value) override { FSourceIdent = value; }
  bool IsSourceIdentStored() const override { return true; }
  void SetItemName(const std::string& name) override;
  std::string GetCaption(bool alternative) override { return (alternative ? FAltName : FName).Value(); }
  // The inherited debug name, " (", Name and ")".
  std::string GetDebugName() const override;
  // The inherited checks, then 533 for an empty Name.
  void Validate() override;

  dynstr040 FName;
  dynstr040 FAltName;
  bool FAssignChildsOnServer = false;

 protected:
  int32_t FSourceIdent = 0;
};

class TNameOnlyClassifierItem : public TCustomNameOnlyClassifierItem {
  VQ_OBJECT(TNameOnlyClassifierItem, TCustomNameOnlyClassifierItem)

 public:
  using TCustomNameOnlyClassifierItem::TCustomNameOnlyClassifierItem;
};

}  // namespace vq
