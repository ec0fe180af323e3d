#include "inspector/editors/valuerows.h"

#include "core/text/localize.h"
#include "domain/halls/imagelists.h"
#include "domain/menu/accessors.h"
#include "domain/meta/enumregistry.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/taxes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/collnotify.h"
#include "inspector/base/propreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// Module classes and descriptor flags that tell which devices a module serves.
constexpr int32_t kClassPrinter = 1200, kClassPrinterOwner = 1180, kClassCardPrinter = 2130, kClassDrawer = 1220,
                  kClassTariff = 1240, kClassScales = 1250;
constexpr int32_t kFlagPrinter = 0x200, kFlagTariff = 0x800, kFlagDoser = 0x1000, kFlagCardVal = 0x2000;

// The server's module list; empty while it cannot be had.
TWModDescList* WorkModules() {
  try {
    return GetWorkModDescList(true);
  } catch (const std::exception&) {
    return GetWorkModDescList(false);
  }
}

TCashStation* StationOf(TVQ7Device* device) {
  return device != nullptr && device->FStation.Value() != 0
             ? RefItemOf<TCashStation>(kStationsRefNo, device->FStation.Value())
             : nullptr;
}

bool ModuleFits(TVQ7Device* device, const TCashConfig& config, const TWModDescript& module) {
  const int32_t cls = config.FModClass, flags = module.FFlags;
  return (device->GetIsPrinter() && (cls == kClassPrinter || cls == kClassPrinterOwner || cls == kClassCardPrinter ||
                                     (flags & kFlagPrinter) != 0)) ||
         (device->GetIsDrawer() && cls == kClassDrawer) ||
         (device->GetIsTariff() && (cls == kClassTariff || (flags & kFlagTariff) != 0)) ||
         (device->GetIsCardVal() && (cls == kClassCardPrinter || (flags & kFlagCardVal) != 0)) ||
         (device->GetIsDoser() && (flags & kFlagDoser) != 0) || (device->GetIsScales() && cls == kClassScales);
}

std::string InstanceText(const std::string& name, int32_t number) { return name + " #" + std::to_string(number + 1); }

Tvq7OlapCubeField* FilteredField(TvqPropertyEditor& editor) {
  return dynamic_cast<Tvq7OlapCubeField*>(editor.GetComponent(0));
}

}  // namespace

// --- the driver module of a device

TVQ7Device* TDeviceWModEdit::Device() { return dynamic_cast<TVQ7Device*>(GetComponent(0)); }

void TDeviceWModEdit::GetValueText(std::string& text) {
  TVQ7Device* device = Device();
  TCashStation* station = StationOf(device);
  TWModDescript* module =
      device != nullptr ? WorkModules()->FindModule(device->FModule.Value(), device->FModuleIdent) : nullptr;
  if (station == nullptr || module == nullptr) {
    text = Translate("Unknown device");
    return;
  }
  text = module->FDispName;
  if (station->ConfigList->FindByFileName(device->FModule.Value(), -1) != nullptr)
    text = InstanceText(text, device->FModuleNum);
}

void TDeviceWModEdit::GetValues(const TvqGetValueProc& proc) {
  TVQ7Device* device = Device();
  TCashStation* station = StationOf(device);
  if (station == nullptr) return;
  TWModDescList* modules = WorkModules();
  TCashConfList& configs = *station->ConfigList;
  for (int32_t i = 0; i < configs.GetCount(); ++i) {
    const TCashConfig* config = configs.Config(i);
    TWModDescript* module = modules->FindModule(config->FFileName, config->FModIdent);
    if (module != nullptr && ModuleFits(device, *config, *module))
      proc(InstanceText(module->FDispName, config->FNumber), nullptr);
  }
}

void TDeviceWModEdit::internalSetValue(const std::string& value) {
  TVQ7Device* device = Device();
  if (device == nullptr) return;
  std::string name = Trim(value);
  int32_t number = 0;
  if (const size_t at = value.find(" #"); at != std::string::npos) {
    number = int32_t(StrToInt(Trim(value.substr(at + 2)))) - 1;
    name = Trim(value.substr(0, at));
  }
  const TPropInfo* moduleNum = device->ClassType()->FindProperty("ModuleNum");
  SetOrdProp(device, moduleNum, number);
  TWModDescList* modules = WorkModules();
  for (int32_t i = 0; i < modules->GetCount(); ++i) {
    TWModDescript* module = modules->Descript(i);
    if (!module->FHeadFile.empty() || !SameText(Trim(module->FDispName), name)) continue;
    SetStrValue(module->FFileName);
    device->SetModuleIdent(module->FModIdent);
    return;
  }
  // An unknown name leaves the module as it was.
}

// --- fiscal types

namespace {

int32_t RefNoOf(TObject* object) {
  auto* item = dynamic_cast<TReferentItem*>(object);
  return item != nullptr && item->GetCollection() != nullptr ? item->GetCollection()->GetRefID() : 0;
}

TFiscDevParams* DeviceOf(TvqPropertyEditor& editor) {
  const TPropInfo* p = editor.GetPropInfo();
  return p != nullptr ? RefItemOf<TFiscDevParams>(kFiscDevParamsRefNo, p->Index) : nullptr;
}

}  // namespace

void TFiscalDeviceTypeEdit::GetRange(std::int64_t& min, std::int64_t& max) {
  TvqIntegerProperty::GetRange(min, max);
  TFiscDevParams* device = DeviceOf(*this);
  if (device == nullptr) return;
  for (int i = 0; i < PropCount; ++i) {
    const int32_t refNo = RefNoOf(GetComponent(i));
    if (refNo == kTaxRatesRefNo) {
      min = device->FTaxMinType;
      max = device->FTaxMaxType;
    } else if (refNo == kCurrencyTypesRefNo || refNo == kCurrenciesRefNo) {
      min = device->FPayMinType;
      max = device->FPayMaxType;
    } else if (refNo == kEnumDataInfosRefNo) {
      auto* value = dynamic_cast<TEnumDataInfo*>(GetComponent(0));
      auto* enumeration =
          value != nullptr ? RefItemOf<TEnumTypeInfo>(kEnumTypeInfosRefNo, value->GetParent().Value()) : nullptr;
      min = 0;
      max = enumeration != nullptr && enumeration->FUseFRIndex ? 2147483647 : 0;
    }
  }
}

bool TFiscalDeviceTypeEdit::GetAttribute(int attribute) {
  if (attribute == paHidden) {
    TFiscDevParams* device = DeviceOf(*this);
    if (device == nullptr) return true;
    std::int64_t min = 0, max = 0;
    GetRange(min, max);
    if (min == 0 && max == 0) return true;
    TVQ7CollChangesNotificator* notificator = CollChangesNotificator();
    if (notificator == nullptr || !notificator->IsFiscalDeviceUsed(device->GetIdent())) return true;
  }
  return TvqIntegerProperty::GetAttribute(attribute);
}

void TFiscalDeviceTypeEdit::GetValueText(std::string& text) {
  auto* currency = dynamic_cast<TCurrency*>(GetComponent(0));
  TFiscDevParams* device = DeviceOf(*this);
  if (currency != nullptr && device != nullptr && currency->FFiscRegUnfiscType == fruFiscal &&
      FindFiscalTypeAssign(currency, device->GetIdent()) == nullptr) {
    TCurrencyType* type = currency->GetCurrencyType();
    text = Format(Translate("By currency type (%d)"),
                  {TVarRec(type != nullptr ? GetFiscalType(type, device->GetIdent()) : 0)});
    return;
  }
  TvqIntegerProperty::GetValueText(text);
}

// --- image node pictures

TGraphic* TImageBitmapEdit::GetGraphic(int index) {
  if (index >= PropCount || Entry(index).PropInfo == nullptr) return nullptr;
  if (Entry(index).PropInfo->Kind == tkClass) return TvqGraphicProperty::GetGraphic(index);
  // The bytes of a string property, as a graphic the dialog can show.
  shown_.Data = GetStrValueAt(index);
  return &shown_;
}

void TImageBitmapEdit::SetGraphic(const TGraphic* graphic) {
  if (PropCount > 0 && Entry(0).PropInfo != nullptr && Entry(0).PropInfo->Kind == tkClass) {
    TvqGraphicProperty::SetGraphic(graphic);
    return;
  }
  SetStrValue(graphic != nullptr ? graphic->Data : std::string());
}

void TImageBitmapEdit::LoadGraphic(TGraphic& graphic) {
  if (TGraphic* own = GetGraphic(0)) graphic.Assign(own);
}

void TImageBitmapEdit::StorvAdavoic(const TGraphic& graphic) { SetGraphic(&graphic); }

void TImageBitmapEdit::GetValueText(std::string& text) {
  if (PropCount > 0 && Entry(0).PropInfo != nullptr && Entry(0).PropInfo->Kind == tkClass) {
    TvqGraphicProperty::GetValueText(text);
    if (!text.empty()) return;
  }
  auto* node = dynamic_cast<TImageNode*>(GetComponent(0));
  if (node != nullptr)
    text = node->GetImage().empty() ? Translate("(None)") : Translate("(Bitmap)");
  else
    TvqGraphicProperty::GetValueText(text);
}

// --- cube field filters

TOLAPCubeFilteredFieldProperty::TOLAPCubeFilteredFieldProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqOtherItemProperty(owner, count, parent) {
  for (const char* name : {"FilterType", "FltMinDate", "FltMaxDate", "FltDateMode", "FltDateValue"}) AddShownName(name);
}

bool TOLAPCubeFilteredFieldProperty::GetAttribute(int attribute) {
  return attribute == paVolatileSubProps || TvqOtherItemProperty::GetAttribute(attribute);
}

TObject* TOLAPCubeFilteredFieldProperty::GetOtherItem(TObject* bound) {
  auto* cube = dynamic_cast<Tvq7OlapCube*>(bound);
  return cube != nullptr && GetPropInfo() != nullptr ? cube->GetFields()->FindByIdent(GetPropInfo()->Index) : nullptr;
}

void TOLAPCubeFilteredFieldProperty::GetValueText(std::string& text) {
  auto* field = dynamic_cast<Tvq7OlapCubeField*>(OtherItem());
  if (field == nullptr) {
    text = "N/A";
    return;
  }
  if (field->FFilterType == ffmNone) {
    text = Translate("Not filtered");
    return;
  }
  const std::string from = DateToStr(TDateTime(double(field->GetFltMinValue())));
  if (field->FFltDateMode == dfmMinMaxValue) {
    text = Format("%s - %s", {TVarRec(from), TVarRec(DateToStr(TDateTime(double(field->GetFltMaxValue()))))});
    return;
  }
  static const char* const kPeriods[] = {"day", "week", "month", "quarter", "year"};
  const std::string period = Translate(kPeriods[int(field->FFltDateMode) - int(dfmXDays)]);
  if (field->FFltDateValue != 0)
    text = Format(Translate("Current %s and %d before (from %s)"),
                  {TVarRec(period), TVarRec(int32_t(field->FFltDateValue)), TVarRec(from)});
  else
    text = Format(Translate("Current %s (from %s)"), {TVarRec(period), TVarRec(from)});
}

bool TOLAPCubeFilteredFieldDateValueProperty::GetAttribute(int attribute) {
  if (attribute == paReadOnly || attribute == paHidden) {
    Tvq7OlapCubeField* field = FilteredField(*this);
    if (field == nullptr || field->FFilterType == ffmNone || field->FFltDateMode != dfmMinMaxValue) return true;
  }
  return TvqDateProperty::GetAttribute(attribute);
}

bool TOLAPCubeFilteredFieldDateParamProperty::GetAttribute(int attribute) {
  if (attribute == paHidden) {
    Tvq7OlapCubeField* field = FilteredField(*this);
    if (field == nullptr || field->FFilterType == ffmNone || field->FFltDateMode == dfmMinMaxValue) return true;
  }
  return TvqIntegerProperty::GetAttribute(attribute);
}

bool TOLAPCubeFilteredFieldDateModeProperty::GetAttribute(int attribute) {
  if (attribute == paHidden) {
    Tvq7OlapCubeField* field = FilteredField(*this);
    if (field == nullptr || field->FFilterType == ffmNone) return true;
  }
  return TvqEnumProperty::GetAttribute(attribute);
}

// --- status rows

TOlapCubeStatusProperty::TOlapCubeStatusProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqOtherItemProperty(owner, count, parent) {
  for (const char* name :
       {"NextTime", "LastTime", "LastTryTime", "LastStopTime", "WasError", "LastError", "RecalcTime"})
    AddShownName(name);
  AddReadOnlyName("*");
}

bool TOlapCubeStatusProperty::GetAttribute(int attribute) {
  return attribute == paReadOnly || TvqOtherItemProperty::GetAttribute(attribute);
}

TObject* TOlapCubeStatusProperty::GetOtherItem(TObject* bound) {
  // Showing a status never makes one: a cube never built has none.
  auto* item = dynamic_cast<TReferentItem*>(bound);
  auto* statuses = ObjectAs<Tvq7OLAPCubeStatuses>(CollectionByRefNo(kOlapCubeStatusesRefNo));
  if (item == nullptr || item->GetCollection() == nullptr || statuses == nullptr || GetPropInfo() == nullptr)
    return nullptr;
  return statuses->FindStatus(GetPropInfo()->Index, item->GetCollection()->GetRefID(), item->GetIdent());
}

void TOlapCubeStatusProperty::GetValueText(std::string& text) {
  auto* status = dynamic_cast<Tvq7OLAPCubeStatus*>(OtherItem());
  if (status == nullptr || (status->FLastTime.Value() == 0 && !status->FWasError)) {
    text = "N/A";
    return;
  }
  const TVarRec args[] = {TVarRec(DateTimeToStr(status->FLastTime)), TVarRec(status->FLastError.Value())};
  text = Format(status->FWasError ? Translate("Error: %1:s") : Translate("Ok, %0:s"), args);
}

TCashServDataStatusProperty::TCashServDataStatusProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqOtherItemProperty(owner, count, parent) {
  AddHiddenName("ReportServerID");
  AddHiddenName("CashGroupID");
  AddReadOnlyName("*");
}

bool TCashServDataStatusProperty::GetAttribute(int attribute) {
  return attribute == paReadOnly || TvqOtherItemProperty::GetAttribute(attribute);
}

TObject* TCashServDataStatusProperty::GetOtherItem(TObject* bound) {
  const int64_t ident = GetPropInfo() != nullptr ? GetOrdProp(bound, GetPropInfo()) : 0;
  return ident != 0 ? RefItemOf<TCashServDataStatus>(kCashServDataStatusesRefNo, int32_t(ident)) : nullptr;
}

void TCashServDataStatusProperty::GetValueText(std::string& text) {
  auto* status = dynamic_cast<TCashServDataStatus*>(OtherItem());
  if (status == nullptr) {
    text = "N/A";
    return;
  }
  text = Format(Translate("Last shift: %d, last data: %s"),
                {TVarRec(status->FLastGlobalShift), TVarRec(DateTimeToStr(status->FLastDataReceived))});
}

void RegisterValueRowEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TPropInfo* p = cls->FindProperty(name)) RegisterPropertyEditor(p->PropType, cls, name, editor);
  };
  reg(TVQ7Device::StaticClass(), "Module", TDeviceWModEdit::StaticEditorClass());
  reg(TImageNode::StaticClass(), "Image", TImageBitmapEdit::StaticEditorClass());
  for (const char* name : {"FltMinDate", "FltMaxDate"})
    reg(Tvq7OlapCubeField::StaticClass(), name, TOLAPCubeFilteredFieldDateValueProperty::StaticEditorClass());
  reg(Tvq7OlapCubeField::StaticClass(), "FltDateValue", TOLAPCubeFilteredFieldDateParamProperty::StaticEditorClass());
  reg(Tvq7OlapCubeField::StaticClass(), "FltDateMode", TOLAPCubeFilteredFieldDateModeProperty::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TFieldFilterMode>(), Tvq7OlapCube::StaticClass(), "",
                         TOLAPCubeFilteredFieldProperty::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TFiscalDeviceType>(), nullptr, "", TFiscalDeviceTypeEdit::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TLinkToOLAPCubeStatus>(), nullptr, "",
                         TOlapCubeStatusProperty::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TLinkToCashServDataStatus>(), TCashGroup::StaticClass(), "",
                         TCashServDataStatusProperty::StaticEditorClass());
}

}  // namespace vq
