// The demo's "Receipts" cube: the printed checks of the closed order the
// reference server keeps for the receipt viewer (Riverside, visit 4711), by
// cash server and check number, with the shift, order and invoice behind
// each. Its built data is kept on the demo report server, and its rows and
// view go into the reporting database, so a double-click on a check's figure
// opens that receipt.
#include "refserv/reporting/demo/demoreceiptscube.h"

#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "localdb/base/dataset.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/sql/rowsettext.h"
#include "olap/sql/sqlbasemngr.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/datetime.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr int32_t kReceiptsTable = 301;  // above every collection number: a check table
constexpr int32_t kReceiptsScheme = 2;
constexpr int32_t kTextColumn = 1, kNumberColumn = 6, kMomentColumn = 11;

struct TReceiptColumn {
  const char* Name;
  TFieldSubType SubType;
  tdDimAxis Axis;  // in the cube
};
// Down the table: the cash server, then its checks; the rest stays outside.
constexpr TReceiptColumn kColumns[] = {
    {"MIDSERVER", sftString, daVertDim}, {"CHECKNUM", sftString, daVertDim},   {"ORDERNAME", sftString, daOutDim},
    {"SHIFTNUM", sftInteger, daOutDim},  {"SHIFTDATE", sftDateTime, daOutDim}, {"INVOICENUM", sftString, daOutDim},
    {"SUMMA", sftMoney, daFact},
};

struct TReceiptRow {
  const char* CheckNum;
  const char* Invoice;
  int32_t Cents;
};
// The kept order "4711/1" of shift 7, closed 2026-11-20 20:15, paid by two
// checks (the second invoiced); the sums of the dishes each check paid.
constexpr const char* kOrderName = "4711/1";
constexpr int32_t kShift = 7;
constexpr TReceiptRow kRows[] = {{"1001", "", 1120}, {"1002", "INV-2026-0042", 1407}};
// The network name of the Riverside cash server (cash group 1), which kept
// them; its cash group is made later in the demo than the cubes.
constexpr const char* kCashServer = "RIVERSIDE-CS";

TDateTime ClosedAt() { return EncodeDateTime(2026, 11, 20, 20, 15, 0, 0); }

TMemoryTable ReceiptRows() {
  std::vector<TMemFieldDef> defs;
  for (const TReceiptColumn& c : kColumns) {
    if (c.SubType == sftString)
      defs.push_back({.Name = c.Name, .DataType = kTextColumn, .Size = 40});
    else if (c.SubType == sftDateTime)
      defs.push_back({.Name = c.Name, .DataType = kMomentColumn});
    else
      defs.push_back({.Name = c.Name, .DataType = kNumberColumn});
  }
  TMemoryTable table;
  table.SetFieldDefs(std::move(defs));
  for (const TReceiptRow& r : kRows) {
    table.Append();
    table.SetValue(0, Variant(std::string(kCashServer)));
    table.SetValue(1, Variant(std::string(r.CheckNum)));
    table.SetValue(2, Variant(std::string(kOrderName)));
    table.SetValue(3, Variant(double(kShift)));
    table.SetValue(4, Variant(ClosedAt().Value()));
    table.SetValue(5, Variant(std::string(r.Invoice)));
    table.SetValue(6, Variant(r.Cents / 100.0));
    table.Post();
  }
  return table;
}

void BuildReceiptsCubeItems() {
  auto* table = NewDemoItemOfCollection<TCheckTable>(kCheckTablesRefNo, kReceiptsTable);
  table->FName = "Receipts";
  table->FTableName = String32("RECEIPTS");
  int32_t number = 0;
  for (const TReceiptColumn& c : kColumns) {
    auto* column = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(++number));
    column->FFieldName = String32(c.Name);
    column->FSubType = c.SubType;
    column->FAxis = c.Axis == daFact ? daFact : daVertDim;
  }
  table->Post();

  auto* scheme = NewDemoItemOfCollection<Tvq7OlapCubeScheme>(kOlapCubeSchemesRefNo, kReceiptsScheme);
  scheme->SetName(dynstr040("Receipts"));
  scheme->FRootTable = kReceiptsTable;
  scheme->Post();

  auto* cube = NewDemoItemOfCollection<Tvq7OlapCube>(kOlapCubesRefNo, kDemoReceiptsCube);
  cube->SetName(dynstr040("Receipts"));
  cube->SetScheme(TLinkToOlapCubeScheme(kReceiptsScheme));
  Tvq7OlapCubeFields* fields = cube->GetFields();
  const std::string step{char(kReceiptsTable & 0xFF), char(kReceiptsTable >> 8), char(255)};
  for (const TReceiptColumn& c : kColumns) {
    auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
    f->SetAxis(c.Axis);
    f->SetUserName(String255(c.Name));
    f->SetLinkPath(step);
    f->SetFieldName(c.Name);
    f->SetSysFieldName(String40(c.Name));
    f->FFactAggrID = faSUM;
  }
  cube->SetStatus(rsActive);
  cube->Post();

  // The structure a build leaves with the cube, which its window shows.
  tdCubeStruct structure;
  int32_t position = 0;
  for (const TReceiptColumn& c : kColumns) {
    if (c.Axis == daFact) {
      auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
      fact->PutFieldName(c.Name);
      fact->PutCaption(c.Name);
      fact->FAggrID = faSUM;
      continue;
    }
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(c.Name);
    dim->PutCaption(c.Name);
    dim->FDimAxis = c.Axis;
    dim->FPosition = position++;
    dim->FFieldType = c.SubType == sftDateTime ? oftDateTime : c.SubType == sftInteger ? oftInteger : oftString;
  }
  // A blob is stored on a posted item only.
  cube->BeginEdit();
  cube->SetBlobString("struct", structure.AsText());
  cube->Post();
}

}  // namespace

void BuildReceiptsCubeDemo() {
  BuildReceiptsCubeItems();
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(kDemoReportServer, kOlapCubesRefNo, true, kDemoReceiptsCube);
  if (status == nullptr) throw Exception("Demo data: the cube statuses are not loaded");
  MarkBuildStarted(status);
  SaveBuiltData(status, PackedRowSetText(ReceiptRows()));
}

void InitReportingReceipts(TVQ7dbSQL& db) {
  db.ExecuteSQL(Format("drop view if exists vvq7CubeView%d", {kDemoReceiptsCube}), 70);
  db.ExecuteSQL("drop table if exists receipts", 70);
  db.ExecuteSQL(
      "create table receipts (midserver varchar(40), checknum varchar(40), ordername varchar(40), shiftnum integer, "
      "shiftdate timestamp, invoicenum varchar(40), summa numeric(14,2))",
      70);
  // The texts are this file's own constants, free of quotes.
  for (const TReceiptRow& r : kRows)
    db.ExecuteSQL(Format("insert into receipts values ('%s', '%s', '%s', %d, timestamp '%s', '%s', %d.%.2d)",
                         {kCashServer, r.CheckNum, kOrderName, kShift,
                          FormatDateTime("yyyy-mm-dd hh:nn:ss", ClosedAt()), r.Invoice, r.Cents / 100, r.Cents % 100}),
                  70);
  db.ExecuteSQL(Format("create view vvq7CubeView%d as select midserver, checknum, ordername, shiftnum, shiftdate, "
                       "invoicenum, summa from receipts",
                       {kDemoReceiptsCube}),
                70);
}

}  // namespace vq
