#include "print/data/reportds.h"

#include "check/midserver.h"
#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/menuitems.h"
#include "domain/model/finders.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "print/data/checkds.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

using VT = TPDVarType;

// The item of collection refNo that value names by ident, else by name.
int32_t ItemNamedBy(int32_t refNo, const std::string& value) {
  const int32_t ident = StrToIntDef(value, -1);
  TReferentItem* item = ident > 0 ? FindItemByRefNo(refNo, ident, false) : nullptr;
  if (!item) item = FindItemByName(refNo, value, true);
  return item ? item->GetIdent() : 0;
}

}  // namespace

void TCashShiftDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Shifts";
  OneRowDataset = true;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Station", {}, 71);
  f.AddField(VT::vtInteger, "ShiftNum", "Shift number");
  f.AddField(VT::vtDateTime, "CreateTime", "Create time");
  f.AddField(VT::vtInteger, "StartTime", "Start time");
  f.AddField(VT::vtInteger, "CloseTime", "Close time");
  f.AddField(VT::vtInteger, "Manager", {}, 63);
  f.AddField(VT::vtFrac, "BasicSum", "Basic Sum");
  f.AddField(VT::vtFrac, "FiscalSum", "Fiscal Sum");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtBoolean, "Closed");
  f.AddField(VT::vtBoolean, "Printed");
  f.AddField(VT::vtInteger, "PrintStation", "Print Station", 71);
  f.AddField(VT::vtInteger, "PrintNumber", "Print number");
  f.AddField(VT::vtString, "StrTag");
}

void TCommonShiftDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Shifts";
  OneRowDataset = true;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "ShiftNum", "Shift number");
  f.AddField(VT::vtDateTime, "CreateTime", "Create time");
  f.AddField(VT::vtDateTime, "StartTime", "Start time");
  f.AddField(VT::vtDateTime, "CloseTime", "Close time");
  f.AddField(VT::vtInteger, "Manager", {}, 63);
  f.AddField(VT::vtDateTime, "ShiftDate", "Shift date");
  f.AddField(VT::vtFrac, "BasicSum", "Basic Sum");
  f.AddField(VT::vtFrac, "FiscalSum", "Fiscal Sum");
  f.AddField(VT::vtBoolean, "Closed");
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtBoolean, "Opened");
  f.AddField(VT::vtDateTime, "OpenTime", "Open time");
}

void TInterfaceReportDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "InterfaceReport";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtString, "Report");
  f.AddField(VT::vtInteger, "Station", {}, 71);
  f.AddField(VT::vtInteger, "MInterface", "Interface", 70);
  f.AddField(VT::vtString, "StrTag");
}

bool TInterfaceReportDataSet::FillRecord(TObject*) {
  std::string params = DataSource ? DataSource->Params : std::string();
  while (!params.empty()) {
    const std::string part = ExtractToken(";", params);
    const std::string name = StrBefore("=", part);
    const std::string value = StrAfter("=", part);
    if (SameText(name, "Station")) {
      if (const int32_t ident = ItemNamedBy(71, value)) LastStation = ident;
    } else if (SameText(name, "MInterface")) {
      if (const int32_t ident = ItemNamedBy(70, value)) LastInterface = ident;
    }
  }
  SetValue(CheckFieldIndex(1, "Station"), VarFromInt(LastStation));
  SetValue(CheckFieldIndex(2, "MInterface"), VarFromInt(LastInterface));
  return true;
}

void TInterfaceReportDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("Report", VarFromStr("test string"));
  SetValueByName("Station", VarFromInt(RandomActiveIdent(71)));
  SetValueByName("MInterface", VarFromInt(RandomActiveIdent(70)));
  FilledCount = 1;
}

void TMenuItemDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = Translate("Recipe");
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtString, "StrTag");
}

bool TMenuItemDataSet::FillRecord(TObject*) {
  const std::string params = UpperCase(DataSource ? DataSource->Params : std::string()) + ";";
  const int32_t dish = StrToIntDef(StrBetween("MENUITEM=", ";", params), -1);
  if (dish <= 0) return false;
  SetValue(CheckFieldIndex(0, "Dish"), VarFromInt(dish));
  return true;
}

void TMenuItemDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("Dish", VarFromInt(RandomActiveIdent(10)));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TCashShiftDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCommonShiftDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TInterfaceReportDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TMenuItemDataSet)
VQ_END_CLASS

// --- DishRests

TDishRestDataSet::TDishRestDataSet() { ItemClass = TDishRest::StaticClass(); }

void TDishRestDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "DishRests";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtFrac, "MinRestQnt", "Minimal rest");
  f.AddField(VT::vtFrac, "Weight");
  f.AddField(VT::vtInteger, "CashServer", "Cash server", 94);
  f.AddField(VT::vtInteger, "Author", {}, 63);
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtInteger, "iReason", {}, 90);
  f.AddField(VT::vtInteger, "iCommonShift");
}

bool TDishRestDataSet::FillRecord(TObject* item) {
  auto* rest = ObjectAs<TDishRest>(item);
  if (!rest) return false;
  SetValue(CheckFieldIndex(0, "Dish"), VarFromInt(rest->Sifr));
  SetValue(CheckFieldIndex(1, "Quantity"), QuantityToFrac(rest->Quantity.Value()));
  SetValue(CheckFieldIndex(2, "MinRestQnt"), QuantityToFrac(rest->GetMinRestQnt().Value()));
  SetValue(CheckFieldIndex(3, "Weight"), QuantityToFrac(rest->Weight.Value()));
  SetValue(CheckFieldIndex(5, "Author"), VarFromInt(rest->iAuthor));
  SetValue(CheckFieldIndex(7, "iReason"), VarFromInt(rest->iReason));
  SetValue(CheckFieldIndex(8, "iCommonShift"), VarFromInt(rest->iCommonShift));
  return true;
}

void TDishRestDataSet::FillSample() {
  const int32_t group = RandomActiveIdent(94);
  TDishRest rest;
  const int32_t rows = PrintSampleDraw(5) + PrintSampleDraw(5);
  SetRawRecCount(rows);
  SetRecNo(0);
  int32_t at = 0;
  for (TVQ7MenuItem* menuItem : RefItemsOf<TVQ7MenuItem>(kMenuItemsRefNo)) {
    if (at >= rows - 1) break;
    if (!menuItem->GetUseRestControl()) continue;
    rest.Sifr = menuItem->GetIdent();
    rest.iAuthor = RandomActiveIdent(63);
    const int64_t quantity = menuItem->FMinRestQnt.Value() - int64_t{PrintSampleDraw(5)} * 1000;
    rest.Quantity = TQuantity(std::max<int64_t>(quantity, 0));
    rest.iReason = 0;
    SetRecNo(at);
    FillRecord(&rest);
    SetValue(CheckFieldIndex(4, "CashServer"), VarFromInt(group));
    ++at;
  }
  FilledCount = at;
  SetRawRecCount(at);
  SetRecNo(0);
}

// --- ClockRecs

TClockRecDataSet::TClockRecDataSet() { ItemClass = TClockRec::StaticClass(); }

void TClockRecDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Clock Account";
  AliasInfo = 252;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Employee", {}, 63);
  f.AddField(VT::vtInteger, "Role", {}, 61);
  f.AddField(VT::vtString, "CardCode", "Card Code");
  f.AddField(VT::vtDateTime, "StartTime", "Start Time");
  f.AddField(VT::vtDateTime, "EndTime", "End Time");
  for (const char* name : {"ShiftStartTime", "ShiftDuration", "MaxShiftDuration"}) f.AddField(VT::vtDateTime, name);
  f.AddField(VT::vtInteger, "StartShiftNum")->AliasInfo = "iStartCommonShift";
  f.AddField(VT::vtInteger, "EndShiftNum")->AliasInfo = "iEndCommonShift";
  f.AddField(VT::vtInteger, "StartStation", {}, 71)->AliasInfo = "iStartStation";
  f.AddField(VT::vtInteger, "EndStation", {}, 71)->AliasInfo = "iEndStation";
  f.AddField(VT::vtInteger, "StartManager", {}, 63)->AliasInfo = "iStartManager";
  f.AddField(VT::vtInteger, "EndManager", {}, 63)->AliasInfo = "iEndManager";
  for (const char* name : {"RightDuration", "Duration", "Delay"}) f.AddField(VT::vtFrac, name);
}

bool TClockRecDataSet::AcceptsItem(TObject* item) const { return ObjectAs<TClockRec>(item) != nullptr; }

bool TClockRecDataSet::FillRecord(TObject* item) {
  auto* rec = ObjectAs<TClockRec>(item);
  if (!rec) return false;
  SetValue(CheckFieldIndex(0, "Employee"), VarFromInt(rec->EmpID));
  SetValue(CheckFieldIndex(1, "Role"), VarFromInt(rec->RoleID));
  SetValue(CheckFieldIndex(2, "CardCode"), VarFromStr(rec->CardCode));
  SetValue(CheckFieldIndex(3, "StartTime"), VarFromDateTime(rec->StartTime));
  SetValue(CheckFieldIndex(4, "EndTime"), VarFromDateTime(rec->EndTime));
  SetValue(CheckFieldIndex(5, "ShiftStartTime"), VarFromDateTime(rec->ShiftStartTime));
  SetValue(CheckFieldIndex(6, "ShiftDuration"), VarFromDateTime(rec->ShiftDuration));
  SetValue(CheckFieldIndex(7, "MaxShiftDuration"), VarFromDateTime(rec->MaxShiftDuration));
  SetValue(CheckFieldIndex(8, "StartShiftNum"), VarFromInt(rec->iStartCommonShift));
  SetValue(CheckFieldIndex(9, "EndShiftNum"), VarFromInt(rec->iEndCommonShift));
  SetValue(CheckFieldIndex(10, "StartStation"), VarFromInt(rec->iStartStation));
  SetValue(CheckFieldIndex(11, "EndStation"), VarFromInt(rec->iEndStation));
  SetValue(CheckFieldIndex(12, "StartManager"), VarFromInt(rec->iStartManager));
  SetValue(CheckFieldIndex(13, "EndManager"), VarFromInt(rec->iEndManager));
  SetValue(CheckFieldIndex(14, "RightDuration"), MoneyToFracChecked(rec->GetRightDuration()));
  SetValue(CheckFieldIndex(15, "Duration"), MoneyToFracChecked(rec->GetDuration()));
  SetValue(CheckFieldIndex(16, "Delay"), MoneyToFracChecked(rec->GetDelay()));
  return true;
}

void TClockRecDataSet::FillSample() {
  auto timeOf = [](int32_t parameter) {
    TParameter* p = GetParameter(parameter);
    return MSecsToDays(p ? p->GetTimeValue().Value() : 0).Value();
  };
  constexpr double kMinute = 1.0 / 1440, kHour = 1.0 / 24;
  const double shiftStart = timeOf(120);
  const double start = shiftStart + PrintSampleDraw(30) * kMinute - PrintSampleDraw(30) * kMinute;
  const double end = start + PrintSampleDraw(10) * kHour + PrintSampleDraw(60) * kMinute;
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("Employee", VarFromInt(RandomActiveIdent(63)));
  SetValueByName("Role", VarFromInt(RandomActiveIdent(61)));
  SetValueByName("CardCode", VarFromStr("1234567"));
  SetValueByName("StartTime", VarFromDateTime(TDateTime(start)));
  SetValueByName("EndTime", VarFromDateTime(TDateTime(end)));
  SetValueByName("ShiftStartTime", VarFromDateTime(TDateTime(shiftStart)));
  SetValueByName("ShiftDuration", VarFromDateTime(TDateTime(timeOf(121))));
  SetValueByName("MaxShiftDuration", VarFromDateTime(TDateTime(timeOf(122))));
  const int32_t shift = PrintSampleDraw(100);
  SetValueByName("StartShiftNum", VarFromInt(shift));
  SetValueByName("EndShiftNum", VarFromInt(shift));
  SetValueByName("StartStation", VarFromInt(RandomActiveIdent(71)));
  SetValueByName("EndStation", VarFromInt(RandomActiveIdent(71)));
  SetValueByName("StartManager", VarFromInt(RandomActiveIdent(63)));
  SetValueByName("EndManager", VarFromInt(RandomActiveIdent(63)));
  const VarType duration = MoneyToFracChecked(HoursBetween(TDateTime(end), TDateTime(start)));
  SetValueByName("Duration", duration);
  SetValueByName("RightDuration", duration);
  if (start > shiftStart)
    SetValueByName("Delay", MoneyToFracChecked(HoursBetween(TDateTime(start), TDateTime(shiftStart))));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TDishRestDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TClockRecDataSet)
VQ_END_CLASS

}  // namespace vq
