#include "print/data/reportds.h"

#include "core/localize.h"
#include "core/strlstut.h"
#include "domain/finders.h"
#include "refs/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

using VT = TVarType;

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

}  // namespace vq
