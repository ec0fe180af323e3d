// The groups that arrange system parameters (80) and the exceptions that give
// a parameter another value for particular objects (89). An exception takes
// its type, bounds and value kinds from the parameter that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

extern tErrorDescr eParamExceptionExists;  // 526

inline constexpr int32_t kParameterHierarhiesRefNo = 80;
inline constexpr int32_t kParameterExceptionsRefNo = 89;

class TParameterHierarhy : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TParameterHierarhy, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  TLinkToParameterHierarhy GetParent() const { return TLinkToParameterHierarhy(FParent); }
  void SetParent(TLinkToParameterHierarhy value);
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return lfPresetLocks; }
  VQ_PRESET_ITEM_INTF

  int32_t FEditRight = 0;
  int32_t FParent = 0;
};

class TParameterHierarhies : public TClassifier {
  VQ_OBJECT(TParameterHierarhies, TClassifier)

 public:
  TParameterHierarhies();
};

class TParameterException : public TCustomNamedClassifierItem {
  VQ_OBJECT(TParameterException, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // The parameter that holds the exception; null when none.
  TParameter* GetParameter() const;
  // The holder's type, reference collection and enumeration type; 0, 0 and
  // empty without a holder.
  TParameterType GetParType() const;
  int32_t GetRefType() const;
  std::string GetEnumType() const;
  TLinkToParameter GetParameterLink() const { return TLinkToParameter(FParameter); }
  void SetParameterLink(TLinkToParameter value);
  // A changed value is checked against the holder's bounds (640, 641),
  // except while loading.
  void SetShortValue(int32_t value);
  bool GetBoolValue() const { return FShortValue != 0; }
  void SetBoolValue(bool value) { SetShortValue(value ? 1 : 0); }
  tIntTime GetTimeValue() const { return tIntTime(FShortValue); }
  void SetTimeValue(tIntTime value) { SetShortValue(value.Value()); }
  // Unchecked.
  void SetRefValue(int32_t value) { FShortValue = value; }
  TLinkToEnumPropValues GetEnumData() const { return TLinkToEnumPropValues(FShortValue); }
  void SetEnumData(TLinkToEnumPropValues value) { SetShortValue(value.Value()); }
  // The value shown by the holder's type; see the source for the forms.
  std::string GetCaption(bool alternative) override;
  // 526 when an active sibling exception of the same parameter has the same value.
  void Validate() override;
  static int32_t ParentRefNo() { return kParametersRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  int32_t FParameter = 0;
  int32_t FShortValue = 0;
  std::string FStringValue;
  std::string FAltStringValue;
};

class TParameterExceptions : public TReferentCollection {
  VQ_OBJECT(TParameterExceptions, TReferentCollection)

 public:
  TParameterExceptions();
  // After the inherited check, the privilege the holder's AccessLevel names.
  void CheckCanEdit(int32_t operation, TReferentItem* item) override;
};

}  // namespace vq
