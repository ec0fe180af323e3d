#include "shell/exchange/cbimportsettings.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <limits>
#include <mutex>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/refremote.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"
#include "ui/propstore.h"

namespace vq {

VQ_BEGIN_CLASS(TCB4importSettings)
VQ_PROP(SelfCostType, &Self::GetSelfCostType, &Self::SetSelfCostType);
VQ_PROP(ObjectRefNo, &Self::GetObjectRefNo, &Self::SetObjectRefNo);
VQ_PROP(ObjectIdent, &Self::GetObjectIdent, &Self::SetObjectIdent);
VQ_PROP_T(CalculationDate, TypeInfo_TDate(), &Self::GetCalculationDate, &Self::SetCalculationDate);
VQ_PROP(CB4CostType, &Self::GetCB4CostType, &Self::SetCB4CostType);
VQ_PROP(TaxesInc, &Self::GetTaxesInc, &Self::SetTaxesInc);
VQ_PROP(ActiveOnly, &Self::GetActiveOnly, &Self::SetActiveOnly);
VQ_PROP(StoreCode, &Self::GetStoreCode, &Self::SetStoreCode);
VQ_PROP(GroupCode, &Self::GetGroupCode, &Self::SetGroupCode);
VQ_PROP(DepartmentId, &Self::GetDepartmentId, &Self::SetDepartmentId);
VQ_END_CLASS

namespace {

// The item classes whose costs are imported, by the editor's choice.
std::vector<TClass> CostItemClasses() {
  return {TVQ7MenuItemUsual::StaticClass(), TCategListItemUsual::StaticClass(), TCategory::StaticClass(),
          TModifierUsual::StaticClass(),    TModiGroupUsual::StaticClass(),     TModifierCombo::StaticClass()};
}

TPriceType* PriceTypeOf(int32_t ident) { return ident == 0 ? nullptr : RefItemOf<TPriceType>(kPriceTypesRefNo, ident); }

TCellarbyConfig* ConfigOf(TPriceType* type) {
  return type ? RefItemOf<TCellarbyConfig>(kCellarbyConfigsRefNo, type->FCBSettingsLink.Value()) : nullptr;
}

// The only entry of a list, else nothing.
std::string OnlyEntry(const std::string& list) {
  const std::vector<std::string> entries = CommaTextEntries(list);
  return entries.size() == 1 ? entries.front() : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  TStringList list;
  list.SetText(text);
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// The hourglass while a call runs on the GUI thread.
class THourglass {
 public:
  THourglass() {
    if (qApp) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~THourglass() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

TCB4importSettings* SettingsOf(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<TCB4importSettings>(editor.GetComponent(0)) : nullptr;
}

// The class info of a class, else of its nearest ancestor that has one: the
// chain may describe only the base class of its dishes.
TClassInfoItem* CostClassInfo(TClass cls) {
  for (; cls != nullptr; cls = cls->ClassParent())
    if (TClassInfoItem* info = FindClassInfo(cls)) return info;
  return nullptr;
}

std::string ClassInfoCaption(int32_t ident) {
  auto* info = RefItemOf<TClassInfoItem>(kClassInfosRefNo, ident);
  return info ? info->GetCaption(false) : std::string();
}

}  // namespace

int32_t CostClassInfoIdent(TClass cls) {
  TClassInfoItem* info = CostClassInfo(cls);
  return info ? info->GetIdent() : 0;
}

int CellarbyVersionOf(int32_t priceType) {
  TCellarbyConfig* config = ConfigOf(PriceTypeOf(priceType));
  if (config == nullptr) return -1;
  switch (config->FCellarbyVersion) {
    case cbv4:
      return 0;
    case cbv5:
      return 1;
  }
  return -1;
}

std::string CellarbyVersionText(int32_t priceType) {
  switch (CellarbyVersionOf(priceType)) {
    case 0:
      return "Cellarby 4";
    case 1:
      return "Cellarby 5";
    default:
      return {};
  }
}

std::vector<std::string> CommaTextEntries(const std::string& text) {
  TStringList list;
  list.SetCommaText(text);
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i)
    if (!list[i].empty()) out.push_back(list[i]);
  return out;
}

std::string DepartmentShown(const std::string& value) {
  const std::size_t semicolon = value.find(';');
  return semicolon == std::string::npos ? value : value.substr(0, semicolon);
}

// --- the settings item

TCB4importSettings::TCB4importSettings() {
  Caption = "Cellarby Import Parameters";
  calculationDate_ = Date().Value();
}

void TCB4importSettings::SetArgs(const TArrayOfConst& args) {
  if (!args.empty() && args[0].VType == vtClass && args[0].VClass() != nullptr) {
    TClassInfoItem* info = CostClassInfo(args[0].VClass());
    objectRefNo_ = TLinkToSomeItem(info ? info->GetIdent() : 0);
  }
  if (args.size() > 1) {
    const int64_t ident = args[1].VType == vtInt64 ? args[1].VInt64() : GetConstArgInt(args, 1, 0);
    if (ident < std::numeric_limits<int32_t>::min() || ident > std::numeric_limits<int32_t>::max())
      throw ERangeError("The item ident does not fit in 32 bits");
    objectIdent_ = TLinkToSomeItem(int32_t(ident));
  }
}

void TCB4importSettings::SetSelfCostType(TLinkToPriceTypeCosts value) {
  selfCostType_ = value;
  storeCode_ = TStringSelect();
  groupCode_ = TStringSelect();
  TPriceType* type = PriceTypeOf(value.Value());
  if (type == nullptr) return;
  storeCode_ = TStringSelect(OnlyEntry(type->FCBCellarby));
  groupCode_ = TStringSelect(OnlyEntry(type->FCBCommodityGroup));
  switch (CellarbyVersionOf(value.Value())) {
    case 0:
      if (costType_ == ctAVG) costType_ = ctFIFO;
      mode_ = 0;
      break;
    case 1:
      mode_ = 1;
      break;
    default:
      break;
  }
}

bool TCB4importSettings::CanApply() {
  if (selfCostType_.Value() == 0 || objectRefNo_.Value() == 0) return false;
  if (mode_ == 0) return !storeCode_.Value().empty() && !groupCode_.Value().empty();
  return !groupCode_.Value().empty() && !departmentId_.Value().empty();
}

void TCB4importSettings::EditProperty(const std::string& name, bool& allowEdit) {
  if (SameText(name, "CalculationDate") || SameText(name, "ObjectRefNo") || SameText(name, "ObjectIdent"))
    allowEdit = false;
}

void TCB4importSettings::ShowProperty(const std::string& name, bool& allowShow) {
  TSettingsItem::ShowProperty(name, allowShow);
  const int version = CellarbyVersionOf(selfCostType_.Value());
  if (SameText(name, "StoreCode")) allowShow = allowShow && version == 0;
  if (SameText(name, "DepartmentId")) allowShow = allowShow && version == 1;
  if (SameText(name, "CB4CostType") && allowShow && version == 0 && costType_ == ctAVG) costType_ = ctFIFO;
}

void TCB4importSettings::StoreProperty(const std::string& name, bool& store) {
  // The item and the date belong to the one import; the choices are kept.
  if (SameText(name, "CalculationDate") || SameText(name, "ObjectRefNo") || SameText(name, "ObjectIdent"))
    store = false;
}

void TCB4importSettings::CopyFrom(const TCB4importSettings& other) {
  selfCostType_ = other.selfCostType_;
  objectRefNo_ = other.objectRefNo_;
  objectIdent_ = other.objectIdent_;
  calculationDate_ = other.calculationDate_;
  costType_ = other.costType_;
  taxesInc_ = other.taxesInc_;
  activeOnly_ = other.activeOnly_;
  storeCode_ = other.storeCode_;
  groupCode_ = other.groupCode_;
  departmentId_ = other.departmentId_;
  mode_ = other.mode_;
}

// --- the remote calls and the runs

std::pair<std::string, std::string> CallCB4Import(const std::string& function, TCB4importSettings& settings) {
  TRPCResults results;
  RPCExecChecked(RefServerName, function, {TVarRec(static_cast<TObject*>(&settings))}, results,
                 std::max(LongTimeout, 1));
  return {GetConstArgStr(results, 0, ""), GetConstArgStr(results, 1, "")};
}

std::string DefaultCB4ImportStorage() { return StoreBaseFolder() + "/user.ini"; }

bool RunCostImport(TClass itemClass, int32_t ident) {
  std::unique_ptr<TSettingsItem> accepted =
      EditSettingsItem(ProgramDialogs(), std::make_unique<TCB4importSettings>(), {TVarRec(itemClass), TVarRec(ident)},
                       0, CB4ImportStorageHook());
  auto* settings = ObjectAs<TCB4importSettings>(accepted.get());
  if (settings == nullptr) return false;
  {
    THourglass hourglass;
    switch (CellarbyVersionOf(settings->GetSelfCostType().Value())) {
      case 0:
        CB4ImportCallHook(kRefImportCB4CostType, *settings);
        break;
      case 1:
        CB4ImportCallHook(kRefImportCB5CostType, *settings);
        break;
      default:
        break;  // no warehouse behind the type: nothing to ask
    }
  }
  ProgramDialogs().ShowMessage(TMessageKind::Information, Translate("Cost import done"));
  return true;
}

void RunCostImportForItem(TReferentItem* item) {
  CheckPrivilege(kCostImportPrivilege);
  if (auto* combo = ObjectAs<TModifierCombo>(item))
    item = RefItemOf<TReferentItem>(kMenuItemsRefNo, combo->FDish.Value());
  if (item == nullptr) return;
  RunCostImport(item->ClassType(), item->GetIdent());
}

void RunCostImportCommand() { RunCostImport(TCategListItem::StaticClass(), 0); }

namespace {

class TCostImportAction : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return afGroups | afItems | 0x08; }
  std::vector<TClass> GetItemClasses() const override {
    return {TVQ7MenuItemUsual::StaticClass(), TCategListItem::StaticClass(),  TClassificatorGroup::StaticClass(),
            TModifierUsual::StaticClass(),    TModiGroupUsual::StaticClass(), TModifierCombo::StaticClass()};
  }
  std::string_view ActionClassName() const override { return "TCostImportAction"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate(kCostImportCaption);
    info.Hint = Translate("Import Cost From Cellarby");
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    RunCostImportForItem(info.Items.front());
  }
};

}  // namespace

void RegisterCostImportAction() {
  static TCostImportAction action;
  if (action.Index() < 0) action.Register();
  RegisterCB4ImportEditors();
}

std::vector<std::pair<std::string, int32_t>> DepartmentPairs(const std::string& names, const std::string& ids) {
  const std::vector<std::string> nameLines = Lines(names), idLines = Lines(ids);
  if (nameLines.size() != idLines.size())
    AssertFailed("The department names and ids differ in number", "propeditCellarbyRids", 1);
  std::vector<std::pair<std::string, int32_t>> pairs;
  for (std::size_t i = 0; i < nameLines.size(); ++i) {
    int64_t id = 0;
    if (!TryStrToInt64(Trim(idLines[i]), id) || id < std::numeric_limits<int32_t>::min() ||
        id > std::numeric_limits<int32_t>::max())
      id = 0;
    pairs.emplace_back(nameLines[i], int32_t(id));
  }
  return pairs;
}

// --- the editors

bool TCB4DomainDataClassProperty::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqIntegerProperty::GetAttribute(attribute);
}

void TCB4DomainDataClassProperty::GetValueText(std::string& text) {
  text = GetOrdValue() == 0 ? std::string() : ClassInfoCaption(int32_t(GetOrdValue()));
  if (text.empty() && GetOrdValue() != 0) text = IntToStr(GetOrdValue());
}

void TCB4DomainDataClassProperty::GetValues(const TvqGetValueProc& proc) {
  std::vector<TClassInfoItem*> listed;
  for (TClass cls : CostItemClasses())
    if (TClassInfoItem* info = CostClassInfo(cls);
        info && std::find(listed.begin(), listed.end(), info) == listed.end()) {
      listed.push_back(info);
      proc(info->GetCaption(false), info);
    }
}

void TCB4DomainDataClassProperty::internalSetValue(const std::string& value) {
  if (Trim(value).empty()) {
    SetOrdValue(0);
    return;
  }
  for (TClass cls : CostItemClasses())
    if (TClassInfoItem* info = CostClassInfo(cls); info && SameText(info->GetCaption(false), Trim(value))) {
      SetOrdValue(info->GetIdent());
      return;
    }
  throw EvqPropertyError(Translate("Invalid property value"));
}

namespace {

// The items of the class info's collection that are of its class.
std::vector<TReferentItem*> ItemsOfClassInfo(int32_t infoIdent) {
  std::vector<TReferentItem*> items;
  auto* info = RefItemOf<TClassInfoItem>(kClassInfosRefNo, infoIdent);
  TReferentCollection* collection = info ? CollectionByRefNo(info->GetRefNo()) : nullptr;
  for (int32_t i = 0; collection != nullptr && i < collection->GetCount(); ++i) {
    TReferentItem* item = collection->Item(i);
    if (item == nullptr || item->GetIdent() == 0) continue;  // a classifier's root is no item to cost
    TClassInfoItem* own = CostClassInfo(item->ClassType());
    if (own != nullptr && own->GetIdent() == infoIdent) items.push_back(item);
  }
  return items;
}

}  // namespace

bool TCB4RefsObjectIdentProperty::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqIntegerProperty::GetAttribute(attribute);
}

void TCB4RefsObjectIdentProperty::GetValueText(std::string& text) {
  TCB4importSettings* settings = SettingsOf(*this);
  const int32_t ident = int32_t(GetOrdValue());
  text = ident == 0 ? std::string() : IntToStr(ident);
  if (settings == nullptr || ident == 0) return;
  for (TReferentItem* item : ItemsOfClassInfo(settings->GetObjectRefNo().Value()))
    if (item->GetIdent() == ident) text = item->GetCaption(false);
}

void TCB4RefsObjectIdentProperty::GetValues(const TvqGetValueProc& proc) {
  if (TCB4importSettings* settings = SettingsOf(*this))
    for (TReferentItem* item : ItemsOfClassInfo(settings->GetObjectRefNo().Value()))
      proc(item->GetCaption(false), item);
}

void TCB4RefsObjectIdentProperty::internalSetValue(const std::string& value) {
  if (TCB4importSettings* settings = SettingsOf(*this))
    for (TReferentItem* item : ItemsOfClassInfo(settings->GetObjectRefNo().Value()))
      if (item->GetCaption(false) == value) {
        SetOrdValue(item->GetIdent());
        return;
      }
  TvqIntegerProperty::internalSetValue(value);
}

void TCB4StoreCode::GetSelectValues(std::string& commaText) {
  commaText.clear();
  if (TCB4importSettings* settings = SettingsOf(*this))
    if (TPriceType* type = PriceTypeOf(settings->GetSelfCostType().Value())) commaText = type->FCBCellarby;
}

void TCB4GroupCode::GetSelectValues(std::string& commaText) {
  commaText.clear();
  if (TCB4importSettings* settings = SettingsOf(*this))
    if (TPriceType* type = PriceTypeOf(settings->GetSelfCostType().Value())) commaText = type->FCBCommodityGroup;
}

bool TDepartmentRidProperty::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

void TDepartmentRidProperty::GetValueText(std::string& text) { text = DepartmentShown(GetStrValue()); }

void TDepartmentRidProperty::GetValues(const TvqGetValueProc& proc) {
  TCB4importSettings* edited = SettingsOf(*this);
  if (edited == nullptr) return;
  std::pair<std::string, std::string> answer;
  {
    THourglass hourglass;
    TCB4importSettings fresh;
    fresh.CopyFrom(*edited);
    answer = CB4ImportCallHook(kRefImportCB5GetDepartList, fresh);
  }
  pairs_ = DepartmentPairs(answer.first, answer.second);
  for (const auto& [name, id] : pairs_) proc(name, nullptr);
}

void TDepartmentRidProperty::internalSetValue(const std::string& value) {
  if (value.empty()) {
    SetStrValue("");
    return;
  }
  for (const auto& [name, id] : pairs_)
    if (name == value) {
      SetStrValue(name + ";" + IntToStr(id));
      return;
    }
  // Any other text changes nothing.
}

std::vector<TCB4CostType> SuitableCostTypes(TCB4importSettings* settings) {
  if (settings == nullptr) return {};
  TPriceType* type = PriceTypeOf(settings->GetSelfCostType().Value());
  if (type == nullptr) return {};
  TCellarbyConfig* config = ConfigOf(type);
  // Version 4 keeps no average cost, whatever its configuration is called.
  const bool average =
      config != nullptr && !SameText(Trim(config->GetCaption(false)), "Cellarby 4") && config->FCellarbyVersion != cbv4;
  std::vector<TCB4CostType> out{ctLIFO, ctFIFO};
  if (average) out.push_back(ctAVG);
  return out;
}

bool TCB4CostTypeProperty::SuitableIndex(std::int64_t ordinal) {
  for (TCB4CostType allowed : SuitableCostTypes(SettingsOf(*this)))
    if (ordinal == allowed) return true;
  return false;
}

void RegisterCB4ImportEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass(TCB4importSettings::StaticClass());
    const TClass owner = TCB4importSettings::StaticClass();
    RegisterPropertyEditor(TypeInfo_TLinkToSomeItem(), owner, "ObjectRefNo",
                           TCB4DomainDataClassProperty::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TLinkToSomeItem(), owner, "ObjectIdent",
                           TCB4RefsObjectIdentProperty::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TStringSelect(), owner, "StoreCode", TCB4StoreCode::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TStringSelect(), owner, "GroupCode", TCB4GroupCode::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TStringSelect(), owner, "DepartmentId",
                           TDepartmentRidProperty::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TCB4CostType(), owner, "CB4CostType", TCB4CostTypeProperty::StaticEditorClass());
    for (TvqPropertyEditorClass editor :
         {TCB4DomainDataClassProperty::StaticEditorClass(), TCB4RefsObjectIdentProperty::StaticEditorClass(),
          TCB4StoreCode::StaticEditorClass(), TCB4GroupCode::StaticEditorClass(),
          TDepartmentRidProperty::StaticEditorClass(), TCB4CostTypeProperty::StaticEditorClass()})
      RegisterEditPropertiesMapper(editor, TvqComboBoxProperties());
  });
}

}  // namespace vq
