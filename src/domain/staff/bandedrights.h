// Banded property rights: per item class and per role, which bands (property
// groups) and properties of the object inspector are enabled and visible.
// Four layers apply in turn (general, class, role, class and role), so later
// layers override earlier ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "domain/staff/aliasoptions.h"
#include "refs/items/refcollection.h"

namespace vq {

VQ_ENUM(TvqChangeFlag, cfBehavior);
VQ_SET(TvqChangeFlags, TvqChangeFlag);

inline constexpr int32_t kBandedPropsRightsRefNo = 85;
// The role that always ends with every touched band and property enabled and visible.
inline constexpr int32_t kAllVisibleRole = 100008;

// One band or property entry of a layer.
class TPropRight : public TIntegerID {
  VQ_OBJECT(TPropRight, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  std::string FName;
  TvqAliasOptions FIncluded;
  TvqAliasOptions FExcluded;
};

class TBandRight : public TPropRight {
  VQ_OBJECT(TBandRight, TPropRight)

 public:
  using TPropRight::TPropRight;
  TvqBandBehavior FBehavior = bbStored;
  TvqChangeFlags FChanged;
};

// Entries sorted by ident; new ones numbered from 1000001 up.
class TPropRights : public TFieldedSortCollection {
  VQ_OBJECT(TPropRights, TFieldedSortCollection)

 public:
  TPropRights();
  explicit TPropRights(TClass itemClass);
  // A new entry with the next ident.
  TPropRight* NewRight(const std::string& name);
  // The first entry of that name (without case); null when none.
  TPropRight* FindByName(const std::string& name) const;
  TPropRight* Right(int32_t index) const { return static_cast<TPropRight*>(GetItem(index)); }
  // IDENT for the key, BANDEDPROPSRIGHT for the owner.
  std::string GetFieldName(std::string_view propName) const override;

 private:
  int32_t highest_ = 1000000;
};

class TBandRights : public TPropRights {
  VQ_OBJECT(TBandRights, TPropRights)

 public:
  TBandRights();
  TBandRight* NewBand(const std::string& name) { return static_cast<TBandRight*>(NewRight(name)); }
  TBandRight* Band(int32_t index) const { return static_cast<TBandRight*>(GetItem(index)); }
};

// One layer: the rights of a class info (0: every class) for a role (0: every role).
class TBandedPropsRights : public TReferentItem {
  VQ_OBJECT(TBandedPropsRights, TReferentItem)

 public:
  TBandedPropsRights();
  explicit TBandedPropsRights(int32_t ident);
  ~TBandedPropsRights() override;
  TPropRights* GetProps() const { return FProps.get(); }
  TBandRights* GetBands() const { return FBands.get(); }
  void SetProps(TPropRights* value) { FProps->Assign(value); }
  void SetBands(TBandRights* value) { FBands->Assign(value); }

  int32_t FUserClass = 0;
  int32_t FUserRole = 0;

 private:
  std::unique_ptr<TPropRights> FProps;
  std::unique_ptr<TBandRights> FBands;
};

// What the rights change: the bands and properties of an alias dictionary,
// found by name. The inspector's dictionary implements it.
class IBandedRightsTarget {
 public:
  virtual ~IBandedRightsTarget() = default;
  // The options (and, for bands, the behaviour) of a name; null when absent.
  virtual TvqAliasOptions* BandOptions(const std::string& name, TvqBandBehavior*& behavior) = 0;
  virtual TvqAliasOptions* PropertyOptions(const std::string& name) = 0;
};

class TBandedPropsRightsCollection : public TReferentCollection {
  VQ_OBJECT(TBandedPropsRightsCollection, TReferentCollection)

 public:
  TBandedPropsRightsCollection();
  // "PropRights" for Props, "BandRights" for Bands.
  std::string GetFieldName(std::string_view propName) const override;
  TBandedPropsRights* GetRights(int32_t index) const;
  // The first layer of exactly (classInfo, role); null when none.
  TBandedPropsRights* FindRights(int32_t classInfo, int32_t role) const;
  // The last matching layer of each kind: general, class, role, class and role.
  void FindLayers(int32_t classInfo, int32_t role, TBandedPropsRights* (&layers)[4]) const;
};

// Applies the layers of (classInfo, role) from collection 85 to target; nothing without a target.
void ApplyBandedRights(int32_t classInfo, int32_t role, IBandedRightsTarget* target);

}  // namespace vq
