#include "refserv/reporting/reportserver.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "domain/staff/employees.h"
#include "localdb/base/dataset.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/cubetreebuild.h"
#include "olap/cube/fieldinfos.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/cube/sqlcubes.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/pgdriver.h"
#include "olap/sql/rowsettext.h"
#include "olap/sql/sqlbasemngr.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refserv/demo/demodata.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "refserv/reporting/demo/demosales.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eNoReportServerRight{
    .Code = 5116, .Raise = 1, .NoLastError = 1, .Format = "%s: user %s may not use report server %s"};
tErrorDescr eStatementRefused{.Code = 5117, .Raise = 1, .NoLastError = 1, .Format = "%s: %s"};
tErrorDescr eCubeRowsUnreadable{
    .Code = 5118, .Raise = 1, .NoLastError = 1, .Format = "%s: the built data of cube %d can not be read: %s"};

namespace {

constexpr const char* kLoadCube2MemTbl = "RPCLoadCube2MemTbl";
constexpr const char* kBuildTree = "RPCBuildTree";
constexpr const char* kSQLExecDX = "RPCSQLExecDX";
constexpr const char* kRecalculateCube = "recalcuateCube";
constexpr const char* kCubeSQLQuery = "RefCubeSQLQuery";
// Field types of the rows that become dimensions.
constexpr int32_t kTextFieldType = 1, kDateFieldType = 9, kTimeFieldType = 10, kDateTimeFieldType = 11;

// What the registration was given, for the builds the custom property asks for.
TReportServerSettings& RegisteredSettings() {
  static TReportServerSettings settings;
  return settings;
}

// The cube's rows from its view, stored as its built data.
void BuildCube(const std::string& function, Tvq7OlapCube* cube, TVQReportServer* server,
               const TReportServerSettings& settings) {
  if (settings.SQLServerLink.empty() || server->FExtBaseConf.Value() == 0)
    ProcessErrorDescr(eNotAvailable, {TVarRec(function), TVarRec(std::string("reporting database"))});
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server->GetIdent(), kOlapCubesRefNo, true, cube->GetIdent());
  MarkBuildStarted(status);
  std::string data;
  try {
    std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(server->FExtBaseConf.Value(), settings.SQLServerLink);
    std::unique_ptr<TDataSet> rows = db->ExecuteSQL("select * from " + CubeViewName(cube), 0);
    data = PackedRowSetText(rows ? MemoryTableOfDataSet(*rows) : TMemoryTable());
  } catch (const Exception& e) {
    EditAndPost(status, [&] {
      status->FWasError = true;
      status->FLastError = dynstr255(e.Message().substr(0, 255));
      status->FLastStopTime = Now();
    });
    throw;
  }
  // The server's posts of the status tell the subscribed stations.
  SaveBuiltData(status, data);
}

// The report-server item this server is; refused when none carries its name.
TVQReportServer* ServedReportServer(const std::string& function, const std::string& station) {
  TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
  for (int32_t i = 0; servers != nullptr && i < servers->GetCount(); ++i)
    if (auto* s = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->Item(i))))
      if (SameText(std::string(s->FNetworkName), station)) return s;
  ProcessErrorDescr(eNotAvailable, {TVarRec(function), TVarRec("report server named " + station)});
  return nullptr;
}

// The session user may read OLAP reports and, unless an administrator, has a
// role that lists the report server.
TVQReportServer* CheckReportAccess(const std::string& function, const TReportServerSettings& settings) {
  TReferentCollection* reports = CollectionByRefNo(kOlapReportsRefNo);
  if (reports == nullptr) ProcessErrorDescr(eNotAvailable, {TVarRec(function), TVarRec(std::string("OLAP reports"))});
  const TServerUser user = CheckSessionPrivilege(reports->GetViewRight());
  TVQReportServer* server = ServedReportServer(function, settings.StationName);
  if (user.Admin) return server;
  auto* role = RefItemOf<TRole>(kRolesRefNo, user.Role);
  if (role == nullptr || !role->HasReportServer(server->GetIdent()))
    ProcessErrorDescr(eNoReportServerRight, {TVarRec(function), TVarRec(user.Name), TVarRec(settings.StationName)});
  return server;
}

Tvq7OlapCube* CubeOf(const std::string& function, int32_t ident) {
  auto* cube = RefItemOf<Tvq7OlapCube>(kOlapCubesRefNo, ident);
  if (cube == nullptr) ProcessErrorDescr(eNoEmployee, {TVarRec(function), TVarRec("cube"), ident});
  return cube;
}

// The rows the server built for the cube; 7112 while there are none.
TMemoryTable BuiltRows(const std::string& function, Tvq7OlapCube* cube, TVQReportServer* server) {
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server->GetIdent(), kOlapCubesRefNo, false, cube->GetIdent());
  if (status == nullptr || status->FDataVer == 0 || status->FWasError)
    ProcessErrorDescr(eCubeDataNotReady, {TVarRec(cube->GetItemName()), TVarRec(std::string(server->FNetworkName))});
  TMemoryTable rows;
  try {
    LoadRowSetText(status->GetBlobString("Data"), rows);
  } catch (const MTError& e) {
    ProcessErrorDescr(eCubeRowsUnreadable, {TVarRec(function), cube->GetIdent(), TVarRec(e.Message())});
  }
  return rows;
}

// A cube structure over the rows: texts and date-times as dimensions out of
// the table, numbers as summed facts.
std::string StructureOfRows(const TMemoryTable& rows) {
  tdCubeStruct structure;
  for (const TMemFieldDef& def : rows.FieldDefs()) {
    const bool dimension = def.DataType == kTextFieldType || def.DataType == kDateFieldType ||
                           def.DataType == kTimeFieldType || def.DataType == kDateTimeFieldType;
    if (dimension) {
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
      dim->PutFieldName(def.Name);
      dim->FDimAxis = daOutDim;
    } else {
      auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
      fact->PutFieldName(def.Name);
      fact->FAggrID = faSUM;
    }
  }
  return structure.AsText();
}

// (cube, mode[, "CBConf=...;"]): mode 2 the rows as the memory table's
// structure and records, mode 1 their structure, nothing, and a cube
// structure text over them.
void LoadCube2MemTbl(const TReportServerSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  TVQReportServer* server = CheckReportAccess(kLoadCube2MemTbl, settings);
  Tvq7OlapCube* cube = CubeOf(kLoadCube2MemTbl, GetConstArgInt(args, 0, 0));
  const int32_t mode = GetConstArgInt(args, 1, 0);
  if (mode != 1 && mode != 2) ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kLoadCube2MemTbl))});
  const TMemoryTable rows = BuiltRows(kLoadCube2MemTbl, cube, server);
  results.emplace_back(rows.SaveStructure());
  if (mode == 2) {
    results.emplace_back(rows.Records());
    return;
  }
  results.emplace_back(std::string());
  results.emplace_back(StructureOfRows(rows));
}

// The filter items narrow the pivot as the statement's WHERE would; a kind
// the rows cannot answer is refused, never left out.
void ApplyFilterItems(TPivotCube& pivot, const TFilterItems& items, TCubeDimValues& values, TMemoryTable& rows) {
  if (TFilterItem* item = NarrowByFilterItems(pivot, items, values, rows))
    ProcessErrorDescr(eStatementRefused, {TVarRec(std::string(kBuildTree)),
                                          TVarRec(Format("the filter of %s (%s) can not narrow the cube's rows",
                                                         {item->FFieldName, std::string(item->ClassName())}))});
}

// (cube, structure text, dimension values, filter items) -> tree: the pivot
// of the structure over the cube's built rows, aggregated in the reporting
// database when the server has one; both give the same bytes.
void BuildTree(const TReportServerSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  TVQReportServer* server = CheckReportAccess(kBuildTree, settings);
  Tvq7OlapCube* cube = CubeOf(kBuildTree, GetConstArgInt(args, 0, 0));
  TMemoryTable rows = BuiltRows(kBuildTree, cube, server);
  tdCubeStruct structure;
  TCubeDimValues values;
  TFilterItems filters;
  try {
    structure.LoadFromRequiredText(GetConstArgStr(args, 1, ""));
    const std::string dimValues = GetConstArgStr(args, 2, "");
    TMemoryStream stream;
    StringToStream(stream, dimValues);
    values.LoadFromStream(stream);
    const std::string filterText = GetConstArgStr(args, 3, "");
    if (!filterText.empty()) filters.LoadFromString(filterText, &structure);
  } catch (const Exception&) {
    ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kBuildTree))});
  }
  TPivotCube pivot;
  pivot.LoadRows(rows);
  pivot.Define(structure);
  ApplyFilterItems(pivot, filters, values, rows);
  pivot.SetValueFilters(values);
  tdCubeData tree;
  // With its reporting database the server aggregates there; a pivot the
  // statement can not give as the rows do is built from the rows.
  bool built = false;
  if (!settings.SQLServerLink.empty() && server->FExtBaseConf.Value() != 0) {
    std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(server->FExtBaseConf.Value(), settings.SQLServerLink);
    built = pivot.BuildTreeInDatabase(*db, CubeViewName(cube), tree);
  }
  if (!built) pivot.BuildTree(tree);
  TMemoryStream out;
  tree.SaveToStream(out);
  results.emplace_back(ReadAllAsString(out));
}

// A cube whose own script the text is.
bool IsCubeScript(const std::string& text) {
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  if (text.empty() || cubes == nullptr) return false;
  for (int32_t i = 0; i < cubes->GetCount(); ++i)
    if (auto* cube = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(cubes->Item(i))))
      if (cube->GetSQLScript() == text) return true;
  return false;
}

// The rows of one outside statement, run in a read-only transaction that is
// rolled back. Only a server that keeps a transaction read-only runs such
// texts, and only one statement, so none can end that transaction and write
// after it.
TMemoryTable ReadOnlyRows(const std::string& function, TVQ7dbSQL& db, const std::string& text) {
  auto refuse = [&function](const std::string& why) {
    ProcessErrorDescr(eStatementRefused, {TVarRec(function), TVarRec(why)});
  };
  if (dynamic_cast<TVQ7dbPostgres*>(&db) == nullptr) refuse("the reporting database has no read-only transaction");
  if (!IsSingleStatement(text, db.BatchDelim)) refuse("only one statement runs here");
  db.StartTransaction();
  ScopeExit undo([&db] { db.RollbackTransaction(); });
  db.ExecuteSQL("SET TRANSACTION READ ONLY", efExec | efFree | efNoRecords);
  std::unique_ptr<TDataSet> rows = db.ExecuteSQL(text, 0);
  return rows ? MemoryTableOfDataSet(*rows) : TMemoryTable();
}

// (text, mode) -> the row-set text of the result. Modes "0" and "2" run one
// statement in a read-only transaction that is rolled back; mode "1" runs
// only a cube's own script, committed.
void SQLExecDX(const TReportServerSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  TVQReportServer* server = CheckReportAccess(kSQLExecDX, settings);
  const std::string text = GetConstArgStr(args, 0, "");
  const std::string mode = GetConstArgStr(args, 1, "");
  auto refuse = [](const std::string& why) {
    ProcessErrorDescr(eStatementRefused, {TVarRec(std::string(kSQLExecDX)), TVarRec(why)});
  };
  if (mode != "0" && mode != "1" && mode != "2") ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kSQLExecDX))});
  if (settings.SQLServerLink.empty() || server->FExtBaseConf.Value() == 0)
    ProcessErrorDescr(eNotAvailable, {TVarRec(std::string(kSQLExecDX)), TVarRec(std::string("reporting database"))});
  if (mode == "1" && !IsCubeScript(text)) refuse("the text is no cube's script");
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(server->FExtBaseConf.Value(), settings.SQLServerLink);
  if (mode == "1") {
    db->StartTransaction();
    ScopeFail undo([&db] { db->RollbackTransaction(); });
    db->ExecuteSQL(text, efExec | efFree | efNoRecords);
    db->CommitTransaction();
    results.emplace_back(RowSetText(TMemoryTable()));
    return;
  }
  results.emplace_back(RowSetText(ReadOnlyRows(kSQLExecDX, *db, text)));
}

// (cube) -> the generator's statement of every field of the cube over its
// view; (cube, "|" + text) -> the columns a zero-row run of the text gives
// that the cube has no field of that name for, each as its field type's
// character and its name, joined by ",". For users who may edit cubes.
void CubeSQLQuery(const TReportServerSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  if (cubes == nullptr) ProcessErrorDescr(eNotAvailable, {TVarRec(std::string(kCubeSQLQuery)), TVarRec("cubes")});
  CheckSessionPrivilege(cubes->GetUpdateRight());
  Tvq7OlapCube* cube = CubeOf(kCubeSQLQuery, GetConstArgInt(args, 0, 0));
  TVQReportServer* server = ServedReportServer(kCubeSQLQuery, settings.StationName);
  if (settings.SQLServerLink.empty() || server->FExtBaseConf.Value() == 0)
    ProcessErrorDescr(eNotAvailable, {TVarRec(std::string(kCubeSQLQuery)), TVarRec("reporting database")});
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(server->FExtBaseConf.Value(), settings.SQLServerLink);
  if (args.size() < 2) {
    TFieldInfos infos;
    BuildFieldInfos(cube, &infos, true);
    std::vector<std::string> names;
    for (int32_t i = 0; i < infos.Count(); ++i) names.push_back(infos.Get(i)->Alias);
    TSQLOLAPQueryGenerator generator;
    std::vector<std::string> lines;
    generator.Generate(server->FExtBaseConf.Value(), db.get(), lines, names, CubeViewName(cube), cube);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    results.emplace_back(text);
    return;
  }
  std::string text = GetConstArgStr(args, 1, "");
  if (text.empty() || text[0] != '|') ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kCubeSQLQuery))});
  text.erase(0, 1);
  // The statement as a subquery that gives no row: its columns, nothing read.
  while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
    text.pop_back();
  if (!IsSingleStatement(text, db->BatchDelim))
    ProcessErrorDescr(eStatementRefused,
                      {TVarRec(std::string(kCubeSQLQuery)), TVarRec("only one statement runs here")});
  const TMemoryTable columns = ReadOnlyRows(kCubeSQLQuery, *db, "select * from (" + text + "\n) q where false");
  std::string added;
  for (const TMemFieldDef& def : columns.FieldDefs()) {
    if (cube->GetFields()->FindByName(def.Name, false) != nullptr) continue;
    if (!added.empty()) added += ',';
    added += static_cast<char>(def.DataType >= 0 && def.DataType <= 37 ? def.DataType : 0);
    added += def.Name;
  }
  results.emplace_back(added);
}

// Every active cube of the report server, built again; the first failure
// raises after the others were tried.
void RecalcCubes(const TReportServerSettings& settings) {
  CheckSessionPrivilege(kPrivCubes);
  TVQReportServer* server = CheckReportAccess(kRefRecalcCubes, settings);
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  std::vector<Tvq7OlapCube*> active;
  for (int32_t i = 0; cubes != nullptr && i < cubes->GetCount(); ++i)
    if (auto* cube = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(cubes->Item(i))))
      if (cube->GetIdent() > 0 && cube->GetStatus() == rsActive) active.push_back(cube);
  std::exception_ptr first;
  for (Tvq7OlapCube* cube : active) try {
      BuildCube(kRefRecalcCubes, cube, server, settings);
    } catch (const Exception&) {
      if (!first) first = std::current_exception();
    }
  if (first) std::rethrow_exception(first);
}

}  // namespace

void RecalculateCube(int32_t ident) {
  const TReportServerSettings& settings = RegisteredSettings();
  TVQReportServer* server = CheckReportAccess(kRecalculateCube, settings);
  BuildCube(kRecalculateCube, CubeOf(kRecalculateCube, ident), server, settings);
}

bool IsSingleStatement(const std::string& text, const std::string& delim) {
  bool ended = false;  // a ";" was seen: only blanks and comments may follow
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (!delim.empty() && SameText(Trim(text.substr(lineStart, i - lineStart)), delim)) return false;
      lineStart = i + 1;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 1;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (ended) return false;
    if (c == ';') {
      ended = true;
      continue;
    }
    // Dollar quoting and the like are not read: a "$" counts as more.
    if (c == '$') return false;
    if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      if (end == std::string::npos) return false;
      i = end;  // a doubled quote reads as two quoted runs
    }
  }
  return delim.empty() || !SameText(Trim(text.substr(lineStart)), delim);
}

void RegisterReportServerFunctions(const TReportServerSettings& settings) {
  RegisteredSettings() = settings;
  RegisterOwnServerFunction(kRefRecalcCubes,
                            [settings](const TArrayOfConst&, TArrayOfConst&) { RecalcCubes(settings); });
  RegisterOwnServerFunction(kLoadCube2MemTbl, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    LoadCube2MemTbl(settings, args, results);
  });
  RegisterOwnServerFunction(kBuildTree, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    BuildTree(settings, args, results);
  });
  RegisterOwnServerFunction(kSQLExecDX, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    SQLExecDX(settings, args, results);
  });
  RegisterOwnServerFunction(kCubeSQLQuery, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    CubeSQLQuery(settings, args, results);
  });
}

void InstallReportServer() {
  RegisterReportServerHook.Set(&RegisterReportServerFunctions);
  StoreDemoCubeDataHook.Set(&StoreDemoCubeData);
  RecalculateCubeHook.Set(&RecalculateCube);
}

}  // namespace vq
