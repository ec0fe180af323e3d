// The reference data of the rights model: privilege groups (collection 92),
// privileges (93, the ident is the privilege number) with the further
// privileges each includes, and the access-object rights (130, numbers up to
// 2037) that guard single objects. The tests that use the numbers live in
// the access checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/data/bcollection.h"
#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kPrivilegeGroupsRefNo = 92;
inline constexpr int32_t kMaxObjectRight = 2037;

class TPrivilegeGroup : public TNameOnlyClassifierItem {
  VQ_OBJECT(TPrivilegeGroup, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
};

class TPrivilegeGroups : public TClassifier {
  VQ_OBJECT(TPrivilegeGroups, TClassifier)

 public:
  TPrivilegeGroups();
};

// A further privilege that the owning privilege includes (ident = its number).
class TPrivilegeDetail : public TIntegerID {
  VQ_OBJECT(TPrivilegeDetail, TIntegerID)

 public:
  explicit TPrivilegeDetail(int32_t ident = 0) : TIntegerID(ident) {}
};

// Stored in the sub-table "PrivilegeDetails": owner "PRIVILEGE", key "CHILDPRIVILEGE".
class TPrivilegeDetails : public TFieldedSortCollection {
  VQ_OBJECT(TPrivilegeDetails, TFieldedSortCollection)

 public:
  TPrivilegeDetails();
  std::string GetFieldName(std::string_view propName) const override;
};

class TPrivilege : public TNamedItem {
  VQ_OBJECT(TPrivilege, TNamedItem)

 public:
  TPrivilege();
  explicit TPrivilege(int32_t ident);
  ~TPrivilege() override;
  TLinkToPrivilegeGroup GetParent() const { return TLinkToPrivilegeGroup(FParent); }
  void SetParent(TLinkToPrivilegeGroup value);
  TPrivilegeDetails* GetDetails() const { return FDetails.get(); }
  void SetDetails(TPrivilegeDetails* value) { FDetails->Assign(value); }
  // AltDescription while the alternative data language is active, else Description.
  std::string GetDescriptionText() const;

  int32_t FParent = 0;
  std::string FDescription;
  std::string FAltDescription;

 private:
  std::unique_ptr<TPrivilegeDetails> FDetails;
};

class TPrivileges : public TReferentCollection {
  VQ_OBJECT(TPrivileges, TReferentCollection)

 public:
  TPrivileges();
  std::string GetFieldName(std::string_view propName) const override;
  // Null outside 0..Count-1.
  TPrivilege* GetPrivilege(int32_t index) const;
};

// An object right; the ident is the right number (1..2037).
class Tvq7AccessObjectRight : public TCustomNamedClassifierItem {
  VQ_OBJECT(Tvq7AccessObjectRight, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  String100 FComment;
};

class Tvq7AccessObjectRights : public TReferentCollection {
  VQ_OBJECT(Tvq7AccessObjectRights, TReferentCollection)

 public:
  Tvq7AccessObjectRights();
};

}  // namespace vq
