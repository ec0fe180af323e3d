#include "refserv/reporting/demo/demosales.h"

#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "domain/model/itemsof.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "kernel/programcontext.h"
#include "localdb/base/dataset.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/sql/rowsettext.h"
#include "olap/sql/sqlbasemngr.h"
#include "refserv/demo/demodata.h"
#include "refserv/reporting/demo/demoreceiptscube.h"
#include "rtl/datetime.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr int32_t kStringType = 1, kFloatType = 6, kDateTimeType = 11;
const char* const kWaiters[] = {"Anna", "Ben", "Clara", "David"};

// The columns of the sales rows, as the table "sales" has them.
enum TSalesColumn { scDish, scRestaurant, scWaiter, scSaleDate, scSumma, scQnt };
struct TViewColumn {
  const char* Alias;
  TSalesColumn Source;
};
struct TCubeView {
  int32_t Cube;
  std::vector<TViewColumn> Columns;
};
// A column per field of the demo cube, named by its data alias; the date
// splits are the engine's, made from SALEDATE.
const std::vector<TCubeView>& CubeViews() {
  static const std::vector<TCubeView> views = {
      {kDemoFirstCube,
       {{"DISH", scDish},
        {"RESTAURANT", scRestaurant},
        {"SALEDATE", scSaleDate},
        {"SUMMA", scSumma},
        {"QNT", scQnt},
        {"QMIN", scQnt},
        {"QMAX", scQnt}}},
      {kDemoFirstCube + 1, {{"RESTAURANT", scRestaurant}, {"WAITER", scWaiter}, {"SUMMA", scSumma}}},
      {kDemoFirstCube + 2,
       {{"RESTAURANT", scRestaurant}, {"SALEDATE", scSaleDate}, {"SUMMA", scSumma}, {"QNT", scQnt}}},
  };
  return views;
}

const char* const kColumnNames[] = {"dish", "restaurant", "waiter", "saledate", "summa", "qnt"};

const TCubeView& ViewOf(int32_t cube) {
  for (const TCubeView& view : CubeViews())
    if (view.Cube == cube) return view;
  throw Exception(Format("Demo cube %d has no sales view", {cube}));
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

tdOLAPFieldType FieldTypeOf(TSalesColumn column) {
  switch (column) {
    case scSaleDate:
      return oftDateTime;
    case scSumma:
    case scQnt:
      return oftFloat;
    default:
      return oftString;
  }
}

// The view column a cube field reads.
const TViewColumn* ViewColumnOf(const TCubeView& view, const std::string& alias) {
  for (const TViewColumn& c : view.Columns)
    if (SameText(c.Alias, alias)) return &c;
  return nullptr;
}

// The last moment of a day, as a fraction of it (23:59:59.999).
constexpr double kWholeDay = (86400000.0 - 1) / 86400000.0;

std::string CentsText(int32_t cents) { return Format("%d.%.2d", {cents / 100, cents % 100}); }

}  // namespace

TDateTime DemoSalesUntil() {
  const std::string kept = ProgramSettings().Value(kDemoSalesUntilSetting);
  if (!kept.empty()) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char dash1 = 0, dash2 = 0, colon1 = 0, colon2 = 0;
    std::istringstream in(kept);
    in >> year >> dash1 >> month >> dash2 >> day;
    // A day alone: the whole day; with a time: up to that moment.
    const bool moment = !in.fail() && !in.eof() && in.peek() == ' ';
    if (moment) in >> hour >> colon1 >> minute >> colon2 >> second;
    // (peek at the end would fail the stream: ask eof first.)
    const bool parsed = !in.fail() && (in.eof() || in.peek() == EOF);
    TDateTime date, time;
    if (!parsed || dash1 != '-' || dash2 != '-' || !TryEncodeDate(year, month, day, date) ||
        (moment && (colon1 != ':' || colon2 != ':' || !TryEncodeTime(hour, minute, second, 0, time))))
      throw Exception(Format(
          "Demo data: the end of the sales \"%s\" is neither a date (yyyy-mm-dd) nor a moment (yyyy-mm-dd hh:nn:ss)",
          {kept}));
    return moment ? TDateTime(date.Value() + time.Value()) : TDateTime(date.Value() + kWholeDay);
  }
  // Now, to the second: a history made today has no sale later than its making.
  const TDateTime now = ProgramNow();
  ProgramSettings().SetValue(kDemoSalesUntilSetting, FormatDateTime("yyyy-mm-dd hh:nn:ss", now));
  return DemoSalesUntil();
}

std::vector<TDemoSale> DemoSalesHistory(TDateTime until) {
  constexpr int kDays = 90;
  const std::vector<std::string> dishes = DemoDishNames();
  const std::vector<std::string> restaurants = DemoHallRestaurantNames();
  std::mt19937 random(65);
  std::vector<TDemoSale> sales;
  const double first = std::floor(until.Value()) - (kDays - 1);
  for (int day = 0; day < kDays; ++day)
    for (int n = 0; n < 40; ++n) {
      TDemoSale sale;
      sale.Dish = dishes[random() % dishes.size()];
      sale.Restaurant = restaurants[random() % restaurants.size()];
      sale.Waiter = kWaiters[random() % 4];
      sale.SaleDate = first + day + int(9 + random() % 14) / 24.0;
      sale.Cents = int32_t(3 + random() % 60) * 100;
      sale.Cents += int32_t(random() % 100);
      // Every sale sells something.
      sale.Qnt = int32_t(1 + random() % 4);
      if (sale.SaleDate <= until.Value()) sales.push_back(std::move(sale));
    }
  return sales;
}

std::vector<int32_t> DemoSalesCubes() {
  std::vector<int32_t> cubes;
  for (const TCubeView& view : CubeViews()) cubes.push_back(view.Cube);
  return cubes;
}

TMemoryTable DemoCubeRows(int32_t cube, const std::vector<TDemoSale>& sales) {
  const TCubeView& view = ViewOf(cube);
  std::vector<TMemFieldDef> defs;
  for (const TViewColumn& c : view.Columns) {
    switch (c.Source) {
      case scDish:
        defs.push_back({.Name = c.Alias, .DataType = kStringType, .Size = 60});
        break;
      case scRestaurant:
      case scWaiter:
        defs.push_back({.Name = c.Alias, .DataType = kStringType, .Size = 40});
        break;
      case scSaleDate:
        defs.push_back({.Name = c.Alias, .DataType = kDateTimeType});
        break;
      default:
        defs.push_back({.Name = c.Alias, .DataType = kFloatType});
    }
  }
  TMemoryTable table;
  table.SetFieldDefs(std::move(defs));
  for (const TDemoSale& sale : sales) {
    table.Append();
    for (size_t f = 0; f < view.Columns.size(); ++f) {
      Variant value;
      switch (view.Columns[f].Source) {
        case scDish:
          value = Variant(sale.Dish);
          break;
        case scRestaurant:
          value = Variant(sale.Restaurant);
          break;
        case scWaiter:
          value = Variant(sale.Waiter);
          break;
        case scSaleDate:
          value = Variant(sale.SaleDate);
          break;
        case scSumma:
          value = Variant(sale.Cents / 100.0);
          break;
        case scQnt:
          value = Variant(double(sale.Qnt));
          break;
      }
      table.SetValue(int32_t(f), value);
    }
    table.Post();
  }
  return table;
}

std::string DemoCubeStructure(Tvq7OlapCube& cube) {
  const TCubeView& view = ViewOf(cube.GetIdent());
  tdCubeStruct structure;
  std::map<tdDimAxis, int32_t> positions;
  int32_t factPosition = 0;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  for (int32_t i = 0; i < fields->GetCount(); ++i) {
    Tvq7OlapCubeField* field = fields->ItemAt(i);
    const TViewColumn* column = ViewColumnOf(view, field->GetDataAlias());
    // A calculated fact has no column of the view to read.
    if (field->IsCalculated() || column == nullptr) continue;
    const std::string name = field->GetSplitAlias();
    if (field->FAxis == daFact) {
      auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
      fact->PutFieldName(name);
      fact->FSrcName = column->Alias;
      fact->PutCaption(field->GetDisplayUserName());
      fact->FAggrID = field->FFactAggrID;
      fact->FPosition = factPosition++;
      continue;
    }
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(name);
    dim->FSrcName = column->Alias;
    dim->PutCaption(field->GetDisplayUserName());
    dim->FDimAxis = field->FAxis;
    dim->FPosition = positions[field->FAxis]++;
    dim->FFieldType = FieldTypeOf(column->Source);
    dim->FDimModifier = field->FDimModifier;
    dim->FDimDictionary = field->FDimDictionary;
    dim->FDimDictField = field->FDimDictField;
  }
  return structure.AsText();
}

void StoreDemoCubeData() {
  const std::vector<TDemoSale> sales = DemoSalesHistory(DemoSalesUntil());
  for (int32_t cube : DemoSalesCubes()) {
    // The structure the build leaves with the cube, which its reports read.
    auto* item = RefItemOf<Tvq7OlapCube>(kOlapCubesRefNo, cube);
    if (item == nullptr) throw Exception(Format("Demo data: cube %d is not made", {cube}));
    item->BeginEdit();
    item->SetBlobString("struct", DemoCubeStructure(*item));
    item->Post();
    Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(kDemoReportServer, kOlapCubesRefNo, true, cube);
    if (status == nullptr) throw Exception("Demo data: the cube statuses are not loaded");
    MarkBuildStarted(status);
    SaveBuiltData(status, PackedRowSetText(DemoCubeRows(cube, sales)));
  }
  BuildReceiptsCubeDemo();
}

void InitReportingDatabase(const std::string& connection) {
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLDriver("TVQ7dbPostgres");
  db->BaseParams = connection;
  for (const TCubeView& view : CubeViews())
    db->ExecuteSQL(Format("drop view if exists vvq7CubeView%d", {view.Cube}), 70);
  db->ExecuteSQL("drop table if exists sales", 70);
  db->ExecuteSQL(
      "create table sales (dish varchar(60), restaurant varchar(40), waiter varchar(40), saledate timestamp, "
      "summa numeric(14,2), qnt numeric(10,3))",
      70);
  const std::vector<TDemoSale> sales = DemoSalesHistory(DemoSalesUntil());
  constexpr size_t kBatch = 400;
  for (size_t from = 0; from < sales.size(); from += kBatch) {
    std::string insert = "insert into sales values ";
    for (size_t i = from; i < std::min(sales.size(), from + kBatch); ++i) {
      const TDemoSale& s = sales[i];
      insert += Format("%s(%s, %s, %s, timestamp '%s', %s, %d)",
                       {i > from ? "," : "", Quoted(s.Dish), Quoted(s.Restaurant), Quoted(s.Waiter),
                        FormatDateTime("yyyy-mm-dd hh:nn:ss", TDateTime(s.SaleDate)), CentsText(s.Cents), s.Qnt});
    }
    db->ExecuteSQL(insert, 70);
  }
  for (const TCubeView& view : CubeViews()) {
    std::string columns;
    for (const TViewColumn& c : view.Columns)
      columns += Format("%s%s as %s", {columns.empty() ? "" : ", ", kColumnNames[c.Source], LowerCase(c.Alias)});
    db->ExecuteSQL(Format("create view vvq7CubeView%d as select %s from sales", {view.Cube, columns}), 70);
  }
  InitReportingBills(*db);
  InitReportingReceipts(*db);
}

}  // namespace vq
