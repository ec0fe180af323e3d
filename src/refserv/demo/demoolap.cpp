// The reporting side of the demo chain: a PostgreSQL dialect and reporting
// configuration, the reference server as report server, the sales check
// table, a cube scheme on it and three sales cubes over dishes, restaurants,
// waiters and dates.
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/initdemo.h"
#include "refserv/reportinghooks.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The stored form of "Dish sales by month": only the dimensions its filter
// form asks for; the layout of the table follows the cube.
constexpr const char* kDishSalesByMonthLayout = R"(object TvqOLAPReport
  FilterFields.Strings = (
    'RESTAURANT'
    'SALEDATE_3')
end
)";

// The step of a link path that names the check table itself.
std::string TableStep(int32_t table) { return std::string{char(table & 0xFF), char(table >> 8), char(255)}; }

struct TDemoColumn {
  const char* name;
  TFieldSubType subType;
};
constexpr TDemoColumn kSalesColumns[] = {{"DISH", sftString},       {"RESTAURANT", sftString}, {"WAITER", sftString},
                                         {"SALEDATE", sftDateTime}, {"SUMMA", sftMoney},       {"QNT", sftQuantity}};

class TDemoCube {
 public:
  TDemoCube(int32_t ident, const std::string& name)
      : cube_(NewDemoItemOfCollection<Tvq7OlapCube>(kOlapCubesRefNo, ident)) {
    cube_->SetName(dynstr040(name));
    cube_->SetScheme(TLinkToOlapCubeScheme(kDemoSalesScheme));
  }
  // A field the user reads by its caption; reports and views name it by its system name.
  Tvq7OlapCubeField* Column(const std::string& sysName, const std::string& caption, const std::string& column,
                            tdDimAxis axis, tdFactAggrID aggregate = faSUM, tdDimModifier modifier = dm_none) {
    Tvq7OlapCubeField* f = Add(caption, axis);
    f->SetLinkPath(TableStep(kDemoSalesTable));
    f->SetFieldName(column);
    f->SetSysFieldName(String40(sysName));
    f->FFactAggrID = aggregate;
    f->FDimModifier = modifier;
    return f;
  }
  // The restaurant's name: its members are the chain's restaurants, so a
  // report filters them by the restaurants of the reference data.
  Tvq7OlapCubeField* Restaurant(tdDimAxis axis) {
    Tvq7OlapCubeField* f = Column("RESTAURANT", "Restaurant", "RESTAURANT", axis);
    f->FDimDictionary = "RESTAURANTS";
    f->FDimDictField = "Name";
    return f;
  }
  Tvq7OlapCubeField* Calculated(const std::string& sysName, const std::string& caption, TFieldCalculationMode mode) {
    Tvq7OlapCubeField* f = Add(caption, daFact);
    f->SetSysFieldName(String40(sysName));
    f->SetCalculationType(mode);
    return f;
  }
  void Post() {
    cube_->SetStatus(rsActive);
    cube_->Post();
  }
  // A blob is stored on a posted item only.
  void Script(const std::string& text) {
    cube_->BeginEdit();
    cube_->SetSQLScript(text);
    cube_->Post();
  }

 private:
  Tvq7OlapCubeField* Add(const std::string& caption, tdDimAxis axis) {
    Tvq7OlapCubeFields* fields = cube_->GetFields();
    auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
    f->SetAxis(axis);
    f->SetUserName(String255(caption));
    return f;
  }
  Tvq7OlapCube* cube_;
};

}  // namespace

void BuildOlapDemo() {
  auto* dialect = NewDemoItemOfCollection<TBaseDialect>(kBaseDialectsRefNo, kDemoPostgresDialect);
  dialect->FName = dynstr040("PostgreSQL");
  dialect->FSQLCaseConversion = "CASE WHEN %s = %s THEN %s ELSE %s END";
  dialect->SetStatus(rsActive);
  dialect->Post();

  auto* config = NewDemoItemOfCollection<TExtBaseConfig>(kExtBaseConfigsRefNo, kDemoReportConfig);
  config->SetName(dynstr040("Reporting PostgreSQL"));
  config->FBaseDialect = TLinkToBaseDialect(kDemoPostgresDialect);
  config->FQualifierCH = "\"";
  config->FSQLCaseConversion = dialect->FSQLCaseConversion;
  config->SetText(ebtDBSQLClass, "TVQ7dbPostgres");
  config->SetText(ebtBatchDelim, "GO");
  config->SetText(ebtSQLTypeMap,
                  "ftString=varchar(%d)\r\nftInteger=integer\r\nftLargeint=bigint\r\nftFloat=double precision\r\n"
                  "ftCurrency=numeric(18,4)\r\nftDateTime=timestamp\r\nftDate=date");
  config->SetText(ebtSQLDatePartKind,
                  "dm_y_split=EXTRACT(YEAR FROM %s)\r\ndm_q_split=EXTRACT(QUARTER FROM %s)\r\n"
                  "dm_m_split=EXTRACT(MONTH FROM %s)\r\ndm_w_split=EXTRACT(WEEK FROM %s)\r\n"
                  "dm_dw_split=EXTRACT(ISODOW FROM %s)\r\ndm_d_split=EXTRACT(DAY FROM %s)\r\n"
                  "dm_date_split=CAST(%s AS date)\r\ndm_hour_split=EXTRACT(HOUR FROM %s)");
  config->SetText(ebtSQLValueMap, "ftDateTime='%.4d-%.2d-%.2d %.2d:%.2d:%.2d'");
  config->SetStatus(rsActive);
  config->Post();

  // The reference server builds the cubes too: its report-server item names
  // it, so a manager logged in there keeps the cube files it fetched.
  auto* reportServer = NewDemoItemOfCollection<TVQReportServer>(kReportServersRefNo, kDemoReportServer);
  reportServer->SetName(dynstr040("Reporting"));
  reportServer->FNetworkName = SNString(kDemoServerName);
  reportServer->FExtBaseConf = TLinkToExtBaseConfig(kDemoReportConfig);
  // Its HTTP interface shares the station port, which each start may choose anew.
  reportServer->SetHTTPServPort(THTTPPort(0));
  reportServer->SetStatus(rsActive);
  reportServer->Post();

  auto* table = NewDemoItemOfCollection<TCheckTable>(kCheckTablesRefNo, kDemoSalesTable);
  table->FName = "Sales";
  table->FTableName = String32("SALES");
  int32_t number = 0;
  for (const TDemoColumn& c : kSalesColumns) {
    auto* column = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(++number));
    column->FFieldName = String32(c.name);
    column->FSubType = c.subType;
    // Sums and quantities are offered as facts, the rest as dimensions.
    column->FAxis = c.subType == sftMoney || c.subType == sftQuantity ? daFact : daVertDim;
  }
  table->Post();

  auto* scheme = NewDemoItemOfCollection<Tvq7OlapCubeScheme>(kOlapCubeSchemesRefNo, kDemoSalesScheme);
  scheme->SetName(dynstr040("Sales"));
  scheme->FRootTable = kDemoSalesTable;
  scheme->Post();

  // Sales by dish and restaurant with monthly and yearly splits; minimum,
  // maximum, an average price (a division) and a formula.
  TDemoCube dishes(kDemoFirstCube, "Dish sales");
  dishes.Column("DISH", "Dish", "DISH", daVertDim);
  dishes.Restaurant(daHorDim);
  dishes.Column("SALEDATE", "Sale date", "SALEDATE", daOutDim);
  dishes.Column("SALEDATE", "Year", "SALEDATE", daVertDim, faSUM, dm_y_split);
  dishes.Column("SALEDATE", "Month", "SALEDATE", daVertDim, faSUM, dm_m_split);
  Tvq7OlapCubeField* summa = dishes.Column("SUMMA", "Sales", "SUMMA", daFact);
  Tvq7OlapCubeField* qnt = dishes.Column("QNT", "Quantity", "QNT", daFact);
  dishes.Column("QMIN", "Least quantity", "QNT", daFact, faMIN);
  dishes.Column("QMAX", "Most quantity", "QNT", daFact, faMAX);
  Tvq7OlapCubeField* price = dishes.Calculated("PRICE", "Average price", fcmDivision);
  price->FFactNumerator = summa->GetIdent();
  price->FFactDenominator = qnt->GetIdent();
  dishes.Calculated("SUMMA2", "Double sales", fcmDoFormula)->GetFactFormula()->SetText("SUMMA*2");
  dishes.Post();
  // A script kept with the cube, as its script editor shows it.
  dishes.Script("CREATE INDEX IF NOT EXISTS SALES_DISH ON SALES (DISH, SALEDATE);\r\n");

  // Waiters ranked by their sales in each restaurant.
  TDemoCube waiters(kDemoFirstCube + 1, "Waiter ranking");
  waiters.Restaurant(daVertDim);
  waiters.Column("WAITER", "Waiter", "WAITER", daVertDim);
  summa = waiters.Column("SUMMA", "Sales", "SUMMA", daFact);
  Tvq7OlapCubeField* rank = waiters.Calculated("SALESRANK", "Sales rank", fcmAggregate);
  rank->FFactSrcFact = summa->GetIdent();
  rank->FFactModifier = famRANKDOWN;
  waiters.Post();

  // Sales by day and hour.
  TDemoCube days(kDemoFirstCube + 2, "Sales by day");
  days.Column("SALEDATE", "Sale date", "SALEDATE", daOutDim);
  days.Column("SALEDATE", "Day", "SALEDATE", daVertDim, faSUM, dm_date_split);
  days.Column("SALEDATE", "Hour", "SALEDATE", daHorDim, faSUM, dm_hour_split);
  days.Restaurant(daVertDim);
  days.Column("SUMMA", "Sales", "SUMMA", daFact);
  days.Column("QNT", "Quantity", "QNT", daFact);
  days.Post();

  // The Reports menu: the group "Sales" with a report over the dish cube and
  // one over the daily cube.
  auto* group = NewDemoItemOfCollection<Tvq7OlapReportGroup>(kOlapReportGroupsRefNo, kDemoSalesReportGroup);
  group->SetName(dynstr040("Sales"));
  group->SetStatus(rsActive);
  group->Post();
  // The monthly report asks for its restaurants and months before it runs;
  // its filter form offers the cube window too.
  const struct {
    const char* name;
    int32_t cube;
    const char* layout;
  } reports[] = {{"Dish sales by month", kDemoFirstCube, kDishSalesByMonthLayout},
                 {"Daily sales", kDemoFirstCube + 2, nullptr}};
  int32_t reportIdent = kDemoFirstReport;
  for (const auto& r : reports) {
    auto* report = NewDemoItemOfCollection<Tvq7OlapReport>(kOlapReportsRefNo, reportIdent++);
    report->SetName(dynstr040(r.name));
    report->SetCube(TLinkToVQ7OlapCube(r.cube));
    report->SetRepGroup(TLinkToOLAPReportGroup(kDemoSalesReportGroup));
    report->SetStatus(rsActive);
    report->Post();
    if (r.layout == nullptr) continue;
    // A blob is stored on a posted item only.
    report->BeginEdit();
    report->SetLayout(r.layout);
    report->Post();
  }

  // The report server has built each cube once, from the sales history.
  StoreDemoCubeDataHook();
}

}  // namespace vq
