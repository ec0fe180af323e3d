// System parameters: the named settings of the whole restaurant system, each
// with a type, a value, optional bounds and a guarding privilege (collection
// 78, PARAMETERS). Writes are range-checked; switching on the name-unique and
// alternative-name parameters first scans every collection.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/errors.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/nameditems.h"
#include "domain/settings/filterflags.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

extern tErrorDescr eParamBelowMin;   // 640
extern tErrorDescr eParamAboveMax;   // 641
extern tErrorDescr eNamesNotUnique;  // 646
extern tErrorDescr eAltNamesEmpty;   // 5060

inline constexpr int32_t kParametersRefNo = 78;
inline constexpr int32_t kParamCheckItemNameUnique = 81;
inline constexpr int32_t kParamAltNameNotEmpty = 93;
inline constexpr int32_t kParamRestaurantPrefix = 108;
// Integer parameter: the ident of the prime-cost price type (collection 19).
inline constexpr int32_t kParamPrimeCostType = 330;

VQ_ENUM(TParameterType, ptBoolean, ptInteger, ptString, ptAutoConfig, ptTime, ptRef, ptEnum);

// The value property that holds a parameter of that type; empty for an
// automatic configuration.
const char* ParameterValueName(TParameterType type);
VQ_ENUM(TParameterFlag, pfAltLang, pfHideNoRight, pfPassword, pfServerSideOnly, pfWithTable, pfWithRestaurant,
        pfWithGuestType);
VQ_SET(TParameterFlags, TParameterFlag);

class TParameter : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TParameter, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;

  // 640/641 outside MinValue..MaxValue (both 0: unbounded) while the
  // collection is loaded; stored only when it differs.
  void SetShortValue(int32_t value);
  bool GetBoolValue() { return FShortValue != 0; }
  // Switching parameters 81 and 93 on scans every collection first (646, 5060).
  void SetBoolValue(bool value);
  tIntTime GetTimeValue() { return tIntTime(FShortValue); }
  void SetTimeValue(tIntTime value) { SetShortValue(value.Value()); }
  int32_t GetShortValue() { return FShortValue; }
  // The text value; "[N/A]" for a server-only parameter while its collection
  // is written to a net stream, so that such values never leave the server.
  dynstr255 GetStringValue() const;
  // SetShortValue; a non-zero value written to parameter 330 in a loaded
  // collection makes that price type a root: its ParentPriceType is cleared
  // and posted.
  void SetRefValue(int32_t value);
  // The kinds by which this parameter's exceptions may be told apart: with
  // WithRestaurant the restaurant, concept, region and franchise; otherwise
  // every kind but colours, less the order kinds (orders, trade group,
  // defaulter, rate) without WithOrder and the table kinds without WithTable.
  TFilterFlags GetExceptionFilterKinds();
  // pfWithTable, or WithOrder.
  bool GetWithTable() { return FFlags.Contains(pfWithTable) || FWithOrder; }
  bool GetHideNoRight() { return FFlags.Contains(pfHideNoRight); }
  bool GetWithRestaurant() { return FFlags.Contains(pfWithRestaurant); }
  // The parameter group, through the index that serves "Parent".
  TLinkToParameterHierarhy GetParent() const { return TLinkToParameterHierarhy(FParent); }
  void SetParent(TLinkToParameterHierarhy value);
  TLinkToEnumPropValues GetEnumData() { return TLinkToEnumPropValues(FShortValue); }
  void SetEnumData(TLinkToEnumPropValues value) { SetShortValue(value.Value()); }
  // The name in the language asked for; the key name when that is empty.
  std::string GetCaption(bool alternative) override;
  // 14 hex with exceptions allowed, else 1C hex.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return FExceptionAllowed ? 0x14 : 0x1C; }

  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TReferentItem::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TReferentItem::_AddRef(); }
  int32_t _Release() override { return TReferentItem::_Release(); }

  TParameterType FParType = ptBoolean;
  bool FExceptionAllowed = false;
  bool FWithOrder = false;
  String25 FParameter;
  int32_t FShortValue = 0;
  dynstr255 FStringValue;
  dynstr255 FAltStringValue;
  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  int32_t FAccessLevel = 0;
  std::string FComment;
  std::string FAltComment;
  int32_t FRefType = 0;
  String40 FEnumType;
  TParameterFlags FFlags;
  int32_t FEditRight = 0;
  int32_t FParent = 0;

 private:
  void CheckRange(int32_t value);
};

// A classifier: the parameter exceptions (89) are its leaf children.
class TParameters : public TClassifier {
  VQ_OBJECT(TParameters, TClassifier)

 public:
  TParameters();
  // After the inherited check, the privilege the parameter's AccessLevel names.
  void CheckCanEdit(int32_t operation, TReferentItem* item) override;
};

// The parameter of that ident (no waiting), or null.
TParameter* GetParameter(int32_t ident);
int32_t GetParameterShortValue(int32_t ident, int32_t fallback);
std::string GetParameterStringValue(int32_t ident, const std::string& fallback);
bool GetParamBool(int32_t ident, bool fallback);
// Parameter 108 x 10,000 + code for a code below 10,000; -1 otherwise.
int32_t GetRestaurantFullCode(int32_t code);

}  // namespace vq
