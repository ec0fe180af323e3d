// A layout run in the started manager formats with the system parameters and
// prints the code of the logged-in manager's restaurant.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/kernel_test_support.h"
#include "print/data/vq7ds.h"
#include "print/graph/graphfuncs.h"
#include "print/graph/graphreport.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "refs/items/refregistry.h"
#include "rtl/hook.h"
#include "shell/frame/managerhooks.h"
#include "shell/hooks/printhooks.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"

namespace vq::shelltest {
namespace {

using test::LoadedItem;
using test::RegisterLoaded;

class PrintHooksTest : public test::KernelFixture {
 protected:
  PrintHooksTest() {
    StartBaseReferenceManager(false, "STATION1");
    params_ = RegisterLoaded(new TParameters(), kParametersRefNo, "PARAMETERS");
    restaurants_ = RegisterLoaded(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    employees_ = RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    savedUser_ = CurrentManUser().FIdent;
    SaveFormatSettings(savedFormat_);
    savedStoring_ = StoreCaptions();
  }
  ~PrintHooksTest() override {
    // A run leaves its main locale's settings current.
    RestoreFormatSettings(savedFormat_);
    StoreCaptions() = savedStoring_;
    CurrentManUser().FIdent = savedUser_;
    ResetHooks();
    StopBaseReferenceManager();
  }
  void Param(int32_t ident, int32_t value) {
    LoadedItem<TParameter>(params_, ident, [&](TParameter* p) { p->FShortValue = value; });
  }
  // "[RestaurantCode] [Price]" over one row of 1234.5 and the printer's charsets.
  std::string Run(int32_t* mainCharset = nullptr) {
    TPDReport report;
    TPDDataSource source;
    TPDDocument* doc = report.AddPage();
    report.TwoPasses = false;
    report.SetDataSource(&source);
    auto* d = new TPDDataSet;
    d->SetName("Lines");
    d->FieldDefs()->AddField(TPDVarType::vtFrac, "Price");
    d->SetRawRecCount(1);
    d->SetValueAt(0, 0, VarFromFrac(1234500000));
    source.AddDataSet(d);
    auto* band = new TPDBand(doc);
    band->SetBandType(btMasterData);
    band->SetDataSetName("Lines");
    band->Header()->StoreSize(0);
    band->Body()->StoreSize(1);
    band->Footer()->StoreSize(0);
    auto* code = new TPDMemo(band);
    code->SetWidth(10);
    code->Content()->Add("[RestaurantCode]");
    auto* price = new TPDMemo(band);
    price->StoreLeft(10);
    price->SetWidth(10);
    price->Format = "0.00";
    price->Content()->Add("[Price]");
    report.Prepare();
    if (mainCharset) *mainCharset = report.Printer()->MainCharset;
    return report.Printer()->OutBufList()->GetText();
  }

  TParameters* params_;
  TReferentCollection* restaurants_;
  TEmployees* employees_;
  int32_t savedUser_ = 0;
  TFormatSettings savedFormat_;
  bool savedStoring_ = false;
};

TEST_F(PrintHooksTest, ARunInTheStartedProgramSeesParametersAndTheRestaurant) {
  LoadedItem<TVQ7Restaurant>(restaurants_, 3, [](TVQ7Restaurant* r) {
    r->FStatus = rsActive;
    r->FCode = 42;
  });
  LoadedItem<TEmployee>(employees_, 77, [](TEmployee* e) {
    e->FStatus = rsActive;
    e->FDefaultRestaurant = TLinkToRestaurant(3);
  });
  CurrentManUser().FIdent = 77;
  Param(108, 12);
  Param(82, 204);
  Param(83, 238);
  Param(4, 0x0407);  // German: a comma before the decimals
  Param(5, 0x0409);

  // Before the start-up a run knows none of it.
  int32_t charset = 0;
  EXPECT_EQ(Run(&charset), "000000000 1234.50\r\n");
  EXPECT_EQ(charset, 1);

  InitPrintHooks();
  EXPECT_EQ(Run(&charset), "000120042 1234,50\r\n");
  EXPECT_EQ(charset, 204);
  const TReportSystemParams params = ReportSystemParamsHook();
  EXPECT_EQ(params.AltCharset, 238);
  EXPECT_EQ(params.AltLcid, 0x0409);
  EXPECT_EQ(ReportRestaurantCodeHook(), 42);
  // Receipt data: the manager's restaurant and the system dataset's variables.
  EXPECT_EQ(PrintManagerRestaurantHook(), 3);
  EXPECT_GE(GlobalVariables().IndexOf("RestaurantName"), 0);
  EXPECT_NE(GetClass("treceiptdatasource"), nullptr);
  EXPECT_TRUE(StoreCaptions());

  // Nobody logged in, or a restaurant the data does not hold: code 0.
  CurrentManUser().FIdent = 0;
  EXPECT_EQ(ReportRestaurantCodeHook(), std::nullopt);
  EXPECT_EQ(PrintManagerRestaurantHook(), 0);
  CurrentManUser().FIdent = 77;
  employees_->Find(77)->SetFlag(TReferentItem::rfLoading, true);
  static_cast<TEmployee*>(employees_->Find(77))->FDefaultRestaurant = TLinkToRestaurant(9);
  EXPECT_EQ(ReportRestaurantCodeHook(), std::nullopt);
}

// The start-up reads the printer code table of the working folder: its tags
// become control sequences and the designers offer its names; a named code
// that is no number stops the start-up, naming the file.
TEST_F(PrintHooksTest, TheStartUpReadsThePrinterCodeTable) {
  test::TTempFolder folder("printcodes");
  PrinterCodesFolder() = folder.Path();
  {
    std::ofstream table(folder.Path() + "/escape.dat");
    table << "; receipt printer\nW2 = #15 ; double width\nCut = #105 // cut the paper\n";
  }
  EXPECT_EQ(TagToCodes("W2"), "<W2>");
  InitPrintHooks();
  EXPECT_EQ(PrinterCodes().Esc, 27);
  EXPECT_EQ(PrinterCodes().W2, 15);
  EXPECT_EQ(PrinterCodes().Cut, 105);
  EXPECT_EQ(PrinterCodes().Drawer, ' ');
  EXPECT_EQ(TagToCodes("W2"), "\x1b\x0f");
  EXPECT_EQ(PrinterCodeNames(), (std::vector<std::string>{"W2", "Cut"}));

  {
    std::ofstream table(folder.Path() + "/escape.dat");
    table << "W2 = #wide ;\n";
  }
  try {
    InitPrintHooks();
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("escape.dat"), std::string::npos) << e.Message();
  }
}

// A dataset bound to a check table of the reference data names its fields
// with the table's field names and descriptions once the hooks are in.
TEST_F(PrintHooksTest, CheckTableFieldsCaptionTheLayoutsColumns) {
  auto* tables = RegisterLoaded(new TCheckTables(), kCheckTablesRefNo, "CHECKTABLES");
  LoadedItem<TCheckTable>(tables, 12, [](TCheckTable* table) {
    table->FName = "Receipts";
    auto* field = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(1));
    field->FFieldName = String32("SUMMA");
    field->FDesc = String255("Receipt total");
  });
  const auto describe = [] {
    TPDDataSource source;
    auto* d = new TPDDataSet;
    d->SetName("Checks");
    d->AliasInfo = 12;
    d->FieldDefs()->AddField(TPDVarType::vtFrac, "SUMMA");
    source.AddDataSet(d);
    NameFieldDefs(source);
    return d->FieldDefs()->GetFieldDef(0)->Desc;
  };
  EXPECT_EQ(describe(), "");
  InitPrintHooks();
  EXPECT_EQ(describe(), "Receipt total");
}

// The layouts' reference lookups answer the items themselves, and a
// layout's script reads them as objects of their classes.
TEST_F(PrintHooksTest, LayoutScriptsReadTheItemsTheLookupsAnswer) {
  LoadedItem<TVQ7Restaurant>(restaurants_, 3, [](TVQ7Restaurant* r) {
    r->FStatus = rsActive;
    r->FCode = 42;
    r->FName = dynstr040("Riverside");
  });
  LoadedItem<TEmployee>(employees_, 77, [](TEmployee* e) { e->FStatus = rsActive; });
  InitPrintHooks();
  std::optional<TReportDataCallbacks> callbacks = ReportDataCallbacksHook("Receipt");
  ASSERT_TRUE(callbacks.has_value());
  TReportDataScope scope(std::move(*callbacks));
  EXPECT_EQ(ReportItemBySIFRNum("EMPLOYEES", 77), static_cast<TObject*>(employees_->Find(77)));
  EXPECT_EQ(ReportItemByCodeNum("RESTAURANTS", 42), static_cast<TObject*>(restaurants_->Find(3)));
  EXPECT_EQ(ReportItemBySIFRNum("EMPLOYEES", 78), nullptr);
  const std::vector<TClass> classes = ReportItemClasses();
  EXPECT_NE(std::find(classes.begin(), classes.end(), TEmployee::StaticClass()), classes.end());

  TGraphReport report;
  TGraphBand* title = report.AddPage()->AddBand("Title", graphband::kReportTitle);
  title->Height = 20;
  auto* memo = title->Add<TGraphMemo>("memWho");
  memo->Width = 400;
  memo->Height = 20;
  memo->Text = "[Who(0)]";
  report.Script =
      "function Who(Dummy: Integer): string;\n"
      "begin\n"
      "  Result := IntToStr(getItemBySIFRNum('EMPLOYEES', 77).ItemIdent) + ' ' +\n"
      "    TVQ7Restaurant(getItemByCodeNum('RESTAURANTS', 42)).Name;\n"
      "end;\n";
  report.PrepareReport();
  EXPECT_EQ(report.ExportText(), "77 Riverside\n");
}

TEST_F(PrintHooksTest, TheManagersStartUpInstallsThem) {
  ResetHooks();
  EXPECT_FALSE(ReportSystemParamsHook.IsSet());
  EXPECT_FALSE(ReportRestaurantCodeHook.IsSet());
  EXPECT_FALSE(GraphScriptHook.IsSet());
  StartManagerProgram();
  EXPECT_TRUE(ReportSystemParamsHook.IsSet());
  EXPECT_TRUE(ReportRestaurantCodeHook.IsSet());
  EXPECT_TRUE(GraphScriptHook.IsSet()) << "graphic documents' scripts run on the script engine";
  Param(108, 7);
  EXPECT_EQ(Run(), "000070000 1234.50\r\n");
}

}  // namespace
}  // namespace vq::shelltest
