// Scripts stored in the references with their script types (143, 148),
// employee groups with their members (131, 132), and links to an item of any
// collection (a collection made on demand, without a fixed number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

class TStringList;

extern tErrorDescr eOneCardScript;  // 5510

inline constexpr int32_t kEmployeeGroupsRefNo = 131;
inline constexpr int32_t kEmployeeGroupDetailsRefNo = 132;
inline constexpr int32_t kScriptsRefNo = 143;
inline constexpr int32_t kScriptTypesRefNo = 148;
// The script type for card processing of other systems: one usable script at most.
inline constexpr int32_t kCardProcessingScriptType = 8;

class TVQ7PasScriptType : public TCustomNamedClassifierItem {
  VQ_OBJECT(TVQ7PasScriptType, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TLinkToPasScriptType FParent{0};
};

class TVQ7PasScript : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7PasScript, TNamedClassifierItem)

 public:
  TVQ7PasScript();
  explicit TVQ7PasScript(int32_t ident);
  ~TVQ7PasScript() override;
  TStringList* GetSomeScript() const { return FSomeScript.get(); }
  void SetSomeScript(TStringList* value);
  // A second usable script of type 8 is refused.
  void SetStatus(TRecordStatus value) override;
  // The common lock set for scripts 1..9.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return Ident >= 1 && Ident <= 9 ? lfPresetLocks : 0; }
  static int32_t ParentRefNo() { return kScriptTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;
  // Script types without a status count as usable parents.
  bool IsEffectivelyActive() override { return true; }
  VQ_PRESET_ITEM_INTF

  TLinkToPasScriptType FParent{0};

 private:
  std::unique_ptr<TStringList> FSomeScript;
};

class TEmployeeGroup : public TNamedClassifierItem {
  VQ_OBJECT(TEmployeeGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // One of the group's details names the employee.
  bool HasMember(int32_t employee);
  int32_t FEditRight = 0;
};

class TEmployeeGroupDetail : public TClassifierItemBase {
  VQ_OBJECT(TEmployeeGroupDetail, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  TLinkToEmployee FEmployee{0};
  TLinkToEmployeeGroup FEmployeeGroup{0};
};

// (group, employee) membership through the details of collection 132.
bool EmployeeGroupHasMember(int32_t group, int32_t employee);
// Adds (member true: a new detail, posted) or deletes the detail joining the
// employee to the group; nothing when the membership is already so.
void SetEmployeeGroupMember(int32_t group, int32_t employee, bool member);

class TAnyItemLink : public TClassifierItemBase {
  VQ_OBJECT(TAnyItemLink, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  // Item ObjID of collection RefNo, or of the collection named RefName when
  // RefNo is 0; null when missing (no waiting).
  TReferentItem* GetTarget() const;

  int32_t FRefNo = 0;
  std::string FRefName;
  int32_t FObjID = 0;
  int32_t FParent = 0;
};

class TAnyItemLinks : public TClassifier {
  VQ_OBJECT(TAnyItemLinks, TClassifier)

 public:
  TAnyItemLinks();
  // A collection of links of a descendant class.
  explicit TAnyItemLinks(TClass itemClass);
  // A new link to item (its collection number and ident).
  TAnyItemLink* AddLink(TReferentItem* item);
  void AddLinks(const std::vector<TReferentItem*>& items);
  // The first link whose target is this very item; null when none.
  TAnyItemLink* FindLink(TReferentItem* item);
  // The targets of all links (missing ones as null).
  void GetTargets(std::vector<TReferentItem*>& items);
  // The real classes of the existing targets.
  void GetTargetClasses(std::vector<TClass>& classes);
};

// The collection of one of this unit's fixed numbers.
TReferentCollection* NewScriptCollection(int32_t refNo);

}  // namespace vq
