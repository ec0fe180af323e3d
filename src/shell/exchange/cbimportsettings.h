// "Import Cost From &Cellarby": the import settings (TCB4importSettings)
// with their property editors, the department list the warehouse gives,
// the reference-editor action and the menu command that ask the reference
// server to import the cost prices. The warehouse system is reached only
// through the server; this one has none and refuses with its reason, which
// the station shows. GUI thread only.
#pragma once

#include "shell/exchange/cbimport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/meta/stationenums.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/settings/settingsitem.h"
#include "refs/items/linktypes.h"
#include "rtl/hook.h"

namespace vq {

class TReferentItem;

// A text chosen from a list of values.
VQ_TYPE(TStringSelect, std::string);

inline constexpr int32_t kCostImportPrivilege = 76;
inline constexpr const char* kCostImportCaption = "Import Cost From &Cellarby";

// The class info of a class (by its name, else by its nearest ancestor's:
// the chain may describe only a base class); 0 without one.
int32_t CostClassInfoIdent(TClass cls);
// The warehouse version of a price type: 0 for Cellarby 4, 1 for Cellarby 5,
// -1 without the type, its configuration or a known version.
int CellarbyVersionOf(int32_t priceType);
// "Cellarby 4", "Cellarby 5" or "".
std::string CellarbyVersionText(int32_t priceType);
// The entries of a comma text (commas or unquoted blanks separate, quotes
// keep both).
std::vector<std::string> CommaTextEntries(const std::string& text);
// A department value ("name;id") as shown: the text before its first ";".
std::string DepartmentShown(const std::string& value);

class TCB4importSettings : public TSettingsItem {
  VQ_OBJECT(TCB4importSettings, TSettingsItem)

 public:
  TCB4importSettings();
  // (item class, ident): the class info of the class and the item.
  void SetArgs(const TArrayOfConst& args) override;
  std::string GetDictionaryPrefix() override { return "configCB4Import"; }
  bool CanApply() override;
  void EditProperty(const std::string& name, bool& allowEdit) override;
  void ShowProperty(const std::string& name, bool& allowShow) override;
  void StoreProperty(const std::string& name, bool& store) override;

  TLinkToPriceTypeCosts GetSelfCostType() const { return selfCostType_; }
  // Clears the codes, takes each list's only entry, and sets the mode by the
  // type's warehouse version (average cost is not offered by version 4).
  void SetSelfCostType(TLinkToPriceTypeCosts value);
  TLinkToSomeItem GetObjectRefNo() const { return objectRefNo_; }
  void SetObjectRefNo(TLinkToSomeItem value) { objectRefNo_ = value; }
  TLinkToSomeItem GetObjectIdent() const { return objectIdent_; }
  void SetObjectIdent(TLinkToSomeItem value) { objectIdent_ = value; }
  double GetCalculationDate() const { return calculationDate_; }
  void SetCalculationDate(double value) { calculationDate_ = value; }
  TCB4CostType GetCB4CostType() const { return costType_; }
  void SetCB4CostType(TCB4CostType value) { costType_ = value; }
  bool GetTaxesInc() const { return taxesInc_; }
  void SetTaxesInc(bool value) { taxesInc_ = value; }
  bool GetActiveOnly() const { return activeOnly_; }
  void SetActiveOnly(bool value) { activeOnly_ = value; }
  TStringSelect GetStoreCode() const { return storeCode_; }
  void SetStoreCode(const TStringSelect& value) { storeCode_ = value; }
  TStringSelect GetGroupCode() const { return groupCode_; }
  void SetGroupCode(const TStringSelect& value) { groupCode_ = value; }
  TStringSelect GetDepartmentId() const { return departmentId_; }
  void SetDepartmentId(const TStringSelect& value) { departmentId_ = value; }
  // 0 Cellarby 4, 1 Cellarby 5.
  int32_t Mode() const { return mode_; }
  // The values of another (a fresh item for a remote call).
  void CopyFrom(const TCB4importSettings& other);

 private:
  TLinkToPriceTypeCosts selfCostType_{0};
  TLinkToSomeItem objectRefNo_{0};
  TLinkToSomeItem objectIdent_{0};
  double calculationDate_ = 0;
  TCB4CostType costType_ = ctFIFO;
  bool taxesInc_ = true;
  bool activeOnly_ = true;
  TStringSelect storeCode_;
  TStringSelect groupCode_;
  TStringSelect departmentId_;
  int32_t mode_ = 0;
};

// A remote call of the import with the settings object (LongTimeout):
// values 0 and 1 of the answer; raises on failure.
std::pair<std::string, std::string> CallCB4Import(const std::string& function, TCB4importSettings& settings);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::pair<std::string, std::string>(const std::string& function, TCB4importSettings& settings)>
    CB4ImportCallHook{&CallCB4Import};
// Where the settings form keeps its values.
std::string DefaultCB4ImportStorage();
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::string()> CB4ImportStorageHook{&DefaultCB4ImportStorage};

// The settings form for (item class, ident), then the import by the cost
// price type's version and the closing message; false when cancelled.
bool RunCostImport(TClass itemClass, int32_t ident);
// The action's run for the selected item: the privilege, a combo modifier
// replaced by its dish, then RunCostImport. Nothing without an item.
void RunCostImportForItem(TReferentItem* item);

// The department list: (name, id) pairs from the two answer texts, one
// entry a line; an id that is no integer becomes 0. Counts that differ fail
// an assertion.
std::vector<std::pair<std::string, int32_t>> DepartmentPairs(const std::string& names, const std::string& ids);

// ObjectRefNo: the class infos of the item classes whose costs are imported.
class TCB4DomainDataClassProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TCB4DomainDataClassProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// ObjectIdent: the items of the chosen class info's class.
class TCB4RefsObjectIdentProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TCB4RefsObjectIdentProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// StoreCode and GroupCode: the cost price type's lists.
class TCB4StoreCode : public TStringSelectProperty {
  VQ_PROPERTY_EDITOR(TCB4StoreCode, TStringSelectProperty);
  void GetSelectValues(std::string& commaText) override;
};
class TCB4GroupCode : public TStringSelectProperty {
  VQ_PROPERTY_EDITOR(TCB4GroupCode, TStringSelectProperty);
  void GetSelectValues(std::string& commaText) override;
};

// DepartmentId: names from the server when the list opens; a chosen name is
// stored with its id.
class TDepartmentRidProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TDepartmentRidProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;

 private:
  std::vector<std::pair<std::string, int32_t>> pairs_;
};

// CB4CostType: the suitable values in order, by their captions (no average
// cost for version 4).
class TCB4CostTypeProperty : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(TCB4CostTypeProperty, TUserEnumProperty);
  bool SuitableIndex(std::int64_t ordinal) override;
};
// The values the cost type editor offers for settings (none without them or
// without a cost price type).
std::vector<TCB4CostType> SuitableCostTypes(TCB4importSettings* settings);

void RegisterCB4ImportEditors();

}  // namespace vq
