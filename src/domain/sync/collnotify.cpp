#include "domain/sync/collnotify.h"

#include <algorithm>
#include <span>

#include "core/system/errors.h"
#include "core/text/charsets.h"
#include "domain/menu/prices.h"
#include "domain/meta/classinfos.h"
#include "domain/model/codes.h"
#include "domain/model/codespaces.h"
#include "domain/olap/reportitems.h"
#include "domain/olap/schedulereplan.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/versioncache.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

tErrorDescr eMainCharsetChanged{.Code = 33, .NoLastError = 1, .Format = "Main charset changed from %d to %d"};

constexpr int32_t kCashGroupsCollection = 94;
constexpr int32_t kIgnoredRefNos[] = {8, 61, 124, 130, 152};
// Followed by a unit this program does not have: the generated-property
// cache (96). Its changes are heard and need nothing until it exists.
constexpr int32_t kFollowedElsewhereRefNos[] = {kClassInfosRefNo};
constexpr int32_t kFiscalModuleClasses[] = {1190, 1191, 1200, 2120};
constexpr const char* kUniversalFiscalDriver = "UniFR.DLL";
constexpr int32_t kUniversalDriverTypeParam = 2;

// A plain pointer: freed by FreeCollChangesNotificator, never by the exit
// handlers, which may run after the collections' registry is gone.
TVQ7CollChangesNotificator*& Slot() {
  static TVQ7CollChangesNotificator* slot = nullptr;
  return slot;
}

template <void (TVQ7CollChangesNotificator::*Method)(const TNotifyArgs&)>
void Call(void* self, const TNotifyArgs& args) {
  (static_cast<TVQ7CollChangesNotificator*>(self)->*Method)(args);
}

bool Applies(int32_t ident, int32_t parameter) { return ident == -1 || ident == parameter; }

// Visits every registered collection.
template <class F>
void ForEachCollection(F f) {
  TAllReferences* all = AllReferences();
  for (int i = 0; all && i < all->Count(); ++i)
    if (TReferentCollection* c = all->GetCollection(i)) f(c);
}

void ApplyLanguageParameters(int32_t ident) {
  TDataLanguageSettings settings = DataLanguageSettings();
  if (Applies(ident, 82)) {
    const auto charset = uint8_t(GetParameterShortValue(82, 0));
    if (charset != settings.MainCharset)
      ProcessErrorDescr(eMainCharsetChanged, {int32_t(settings.MainCharset), int32_t(charset)});
    settings.MainCharset = charset;
  }
  if (Applies(ident, 83)) settings.AltCharset = uint8_t(GetParameterShortValue(83, 0));
  if (Applies(ident, 4)) settings.MainLangId = uint16_t(GetParameterShortValue(4, 0));
  if (Applies(ident, 5)) settings.AltLangId = uint16_t(GetParameterShortValue(5, 0));
  SetDataLanguageSettings(settings);
}

}  // namespace

TParamFollowingSettings& ParamFollowingSettings() {
  static TParamFollowingSettings settings;
  return settings;
}

void ResetParamFollowingSettings() { ParamFollowingSettings() = {}; }

TVQ7CollChangesNotificator::TVQ7CollChangesNotificator() {
  Register(kParametersRefNo, &Call<&TVQ7CollChangesNotificator::OnParameters>);
  Register(kCashesRefNo, &Call<&TVQ7CollChangesNotificator::OnStations>);
  Register(kCashGroupsCollection, &Call<&TVQ7CollChangesNotificator::OnCashGroups>);
  Register(kDevicesRefNo, &Call<&TVQ7CollChangesNotificator::OnDevices>);
  Register(kFiltersRefNo, &Call<&TVQ7CollChangesNotificator::OnFilters>);
  Register(kScheduledReportsRefNo, &ScheduledReportsChanged);
  for (int32_t refNo : kIgnoredRefNos) Register(refNo, &Call<&TVQ7CollChangesNotificator::OnIgnored>);
  for (int32_t refNo : kFollowedElsewhereRefNos) Register(refNo, &Call<&TVQ7CollChangesNotificator::OnIgnored>);
}

TVQ7CollChangesNotificator::~TVQ7CollChangesNotificator() {
  ForEachCollection([this](TReferentCollection* c) { c->Notifications().RemoveAllOf(this); });
}

void TVQ7CollChangesNotificator::Register(int32_t refNo, void (*code)(void*, const TNotifyArgs&)) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  TRefNotifyProc proc;
  proc.Code = code;
  proc.Object = this;
  c->Notifications().AddToList(kNotifySync, proc);
}

void TVQ7CollChangesNotificator::Refresh() {
  ApplySystemParameters(-1);
  RebuildFiscalDevices();
  RefreshDosingDevices();
}

void TVQ7CollChangesNotificator::ApplySystemParameters(int32_t ident) {
  TParamFollowingSettings& s = ParamFollowingSettings();
  if (Applies(ident, 160)) {
    s.ExtCodeLimit = GetParameterShortValue(160, -1);
    CodeController().SetPropertyLimit("ExtCode", s.ExtCodeLimit);
  }
  ApplyLanguageParameters(ident);
  if (Applies(ident, 236)) SetLockOnEdit(GetParamBool(236, false));
  if (Applies(ident, 248) || Applies(ident, 249) || Applies(ident, 250)) {
    uint8_t kinds = 0x7F;
    if (!GetParamBool(248, true)) kinds &= uint8_t(~(1u << 3));
    if (!GetParamBool(249, true)) kinds &= uint8_t(~(1u << 2));
    if (!GetParamBool(250, true)) kinds &= uint8_t(~(1u << 6));
    s.EnabledPriceCalcKinds = kinds;
  }
  if (Applies(ident, 295)) s.MenuCodeReadOnly = !GetParamBool(295, true);
  if (Applies(ident, 318)) s.ExtCodeReadOnly = !GetParamBool(318, false);
  if (Applies(ident, 248)) priceRules_[1] = GetParamBool(248, true);
  if (Applies(ident, 249)) priceRules_[2] = GetParamBool(249, true);
  if (Applies(ident, 250)) priceRules_[0] = GetParamBool(250, true);
  if (Applies(ident, 241)) largeImagePath_ = !GetParameterStringValue(241, "").empty();
  if (Applies(ident, 112) || Applies(ident, 10)) PostCommonDataMessageHook();
  if (Applies(ident, 132)) s.RefEditorFormsFlag = GetParamBool(132, false);
  for (int k = 0; k < 3; ++k)
    if (Applies(ident, 200 + k)) {
      s.CashScreenFonts[size_t(k)] = GetParameterStringValue(200 + k, "");
      CashScreenFontHook(k, s.CashScreenFonts[size_t(k)]);
    }
  if (Applies(ident, 237)) s.MainFrameSetting = GetParameterShortValue(237, 4);
  // Once switched off, price calculations stay off until the program ends.
  if (Applies(ident, 274) && GetParamBool(274, false)) {
    s.PriceCalcSwitchedOff = true;
    SetPriceCalculationsOn(false);
  }
  if (Applies(ident, 297)) s.MemoFontName = GetParameterStringValue(297, "MS Sans Serif");
}

void TVQ7CollChangesNotificator::SetLockOnEdit(bool value) {
  if (value == lockOnEdit_) return;
  lockOnEdit_ = value;
  ForEachCollection([value](TReferentCollection* c) {
    if (c->GetLockOnEdit() == value) return;
    c->EnterCollectionExclusive(true, "TVQ7CollChangesNotificator.setLockOnEdit", -2, false);
    ScopeExit leave([&] { c->LeaveCollectionExclusive(); });
    c->SetLockOnEdit(value);
  });
}

void TVQ7CollChangesNotificator::RebuildFiscalDevices() {
  fiscalDevices_.clear();
  fiscRegTypes_ = 0;
  auto add = [this](const std::string& entry) {
    if (std::find(fiscalDevices_.begin(), fiscalDevices_.end(), entry) == fiscalDevices_.end())
      fiscalDevices_.push_back(entry);
  };
  TWModDescList* modules = GetWorkModDescList(false);
  TReferentCollection* fiscDevParams = CollectionByRefNo(kFiscDevParamsRefNo);
  for (int32_t refNo : {kCashesRefNo, kCashGroupsCollection}) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    for (int32_t i = 0; c && i < c->GetCount(); ++i) {
      TCashConfList* configs = ConfigListOf(static_cast<TObject*>(c->At(i)));
      for (int32_t k = 0; configs && k < configs->GetCount(); ++k) {
        TCashConfig* config = configs->Config(k);
        if (std::find(std::begin(kFiscalModuleClasses), std::end(kFiscalModuleClasses), config->FModClass) ==
            std::end(kFiscalModuleClasses))
          continue;
        if (SameText(config->FFileName, kUniversalFiscalDriver)) {
          const int32_t type = config->GetParamValue(kUniversalDriverTypeParam, -1);
          if (type != -1) add(std::to_string(type));
        } else {
          for (int32_t d = 0; fiscDevParams && d < fiscDevParams->GetCount(); ++d) {
            auto* params = static_cast<TObject*>(fiscDevParams->At(d));
            const TPropInfo* dll = params->ClassType()->FindProperty("DLLName");
            if (dll && SameText(GetStrProp(params, dll), config->FFileName))
              add(std::to_string(fiscDevParams->GetItem(d)->GetIdent()));
          }
        }
        TWModDescript* descript = modules->FindModule(config->FFileName, config->FModIdent);
        TWModParameter* typeNum = descript ? descript->GetParams()->FindByName("FiscRegTypeNum") : nullptr;
        if (typeNum == nullptr || typeNum->FParType < 1 || typeNum->FParType > 3) continue;
        const int32_t value = config->GetParamValue(typeNum->GetIdent(), typeNum->FDefInt);
        if (value > 255) throw ERangeError("Range check error");
        if (value >= 0 && value <= 7 && value != 3) fiscRegTypes_ |= uint8_t(1u << value);
      }
    }
  }
}

void TVQ7CollChangesNotificator::RefreshDosingDevices() {
  dosers_ = false;
  TReferentCollection* devices = CollectionByRefNo(kDevicesRefNo);
  for (int32_t i = 0; devices && i < devices->GetCount() && !dosers_; ++i) {
    auto* device = static_cast<TObject*>(devices->At(i));
    const TPropInfo* doser = device->ClassType()->FindProperty("isDoser");
    dosers_ = doser != nullptr && GetOrdProp(device, doser) != 0;
  }
}

void TVQ7CollChangesNotificator::FilterChanged(int32_t filterIdent) {
  TReferentCollection* filters = CollectionByRefNo(kFiltersRefNo);
  if (filters == nullptr || filters->IsServerSynchronised()) return;
  auto* filter = filters->Find<TFilter>(filterIdent);
  if (filter == nullptr) return;
  const int32_t applied = FilterKindInfo(filter->FFilterType).ObjectRefNo;
  if (applied == 0) return;
  TIntValuesList dependents(1);
  if (TCollDataDependencies().listCollDataDependents(applied, dependents) <= 0) return;
  for (int32_t i = 0; i < dependents.GetCount(); ++i) {
    TReferentCollection* c = CollectionByRefNo(dependents.GetValue(0, i));
    if (c && !c->IsServerSynchronised()) c->StepLocalVersion();
  }
}

bool TVQ7CollChangesNotificator::IsFiscalDeviceUsed(int32_t ident) const {
  return std::find(fiscalDevices_.begin(), fiscalDevices_.end(), std::to_string(ident)) != fiscalDevices_.end();
}

bool TVQ7CollChangesNotificator::IsFiscRegTypeUsed(int32_t t) const {
  return t >= 1 && t <= 8 && ((fiscRegTypes_ >> (t - 1)) & 1u) != 0;
}

// --- handlers

void TVQ7CollChangesNotificator::OnParameters(const TNotifyArgs& args) {
  if (args.ChangeType == nUpdated) ApplySystemParameters(args.Ident);
  if (args.ChangeType == nCollectionLoaded) ApplySystemParameters(-1);
}

void TVQ7CollChangesNotificator::OnStations(const TNotifyArgs& args) {
  if (args.ChangeType == nUpdated || args.ChangeType == nCollectionLoaded) RebuildFiscalDevices();
}

void TVQ7CollChangesNotificator::OnCashGroups(const TNotifyArgs& args) {
  if (args.ChangeType == nUpdated) RebuildFiscalDevices();
}

void TVQ7CollChangesNotificator::OnDevices(const TNotifyArgs& args) {
  if (args.ChangeType == nUpdated || args.ChangeType == nCollectionLoaded) RefreshDosingDevices();
}

void TVQ7CollChangesNotificator::OnFilters(const TNotifyArgs& args) {
  if (args.ChangeType == nInserted || args.ChangeType == nUpdated) FilterChanged(args.Ident);
}

void TVQ7CollChangesNotificator::OnIgnored(const TNotifyArgs&) {}

// --- the process's instance

TVQ7CollChangesNotificator* CollChangesNotificator() { return Slot(); }

TVQ7CollChangesNotificator* CreateCollChangesNotificator() {
  if (!Slot()) Slot() = new TVQ7CollChangesNotificator();
  return Slot();
}

void FreeCollChangesNotificator() {
  delete Slot();
  Slot() = nullptr;
}

void ApplyAllSystemParameters() {
  if (TVQ7CollChangesNotificator* notificator = CollChangesNotificator()) {
    notificator->ApplySystemParameters(-1);
    return;
  }
  for (int32_t ident : {82, 83, 4, 5}) ApplyLanguageParameters(ident);
}

}  // namespace vq
