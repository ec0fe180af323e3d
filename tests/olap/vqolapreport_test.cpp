// The program's OLAP report controller: which cells name a receipt, the
// receipt a drill-down opens, the video tag of a moment, the exported HTML
// fix-up, the layout kept in line with its cube, and dimension values shown
// as item names.
#include "olap/report/vqolapreport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "olap/report/olapreport.h"
#include "reffixture.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/smalldlgs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// --- which slices name a receipt

struct SliceCase {
  const char* name;
  // value per CHECKNUM, ORDERNAME, INVOICENUM, SHIFTNUM, SHIFTDATE; "-" the
  // structure lacks it, "out" it lies outside the table without a value.
  std::array<const char*, sfCount> dims;
  bool names;
  const char* error;  // caption of the 627 raised, or null
};

TEST(OlapSlice, ReceiptDimensionsDecideTheDrillDown) {
  const SliceCase cases[] = {
      {"check on its own", {"12", "-", "-", "-", "-"}, true, nullptr},
      {"order on its own needs a shift", {"-", "T1", "-", "-", "-"}, false, nullptr},
      {"order with shift date", {"-", "T1", "-", "-", "2026-12-01"}, true, nullptr},
      {"order, shift date outside", {"-", "T1", "-", "-", "out"}, false, "Shift date"},
      {"order, both shift fields outside", {"-", "T1", "-", "out", "out"}, false, "Shift date"},
      {"order, shift number outside", {"-", "T1", "-", "out", "-"}, false, "Shift number"},
      {"nothing in the structure", {"-", "-", "-", "-", "-"}, false, nullptr},
      {"order outside comes first", {"out", "out", "out", "-", "-"}, false, "Order"},
      {"check outside before invoice", {"out", "-", "out", "-", "-"}, false, "Check"},
      {"invoice outside", {"-", "-", "out", "-", "-"}, false, "Invoice"},
      {"check 0 is no check", {"0", "-", "-", "-", "-"}, false, nullptr},
      {"check 0, invoice outside", {"0", "-", "out", "-", "-"}, false, "Invoice"},
      {"invoice names a receipt", {"-", "-", "INV-3", "-", "-"}, true, nullptr},
  };
  const char* captions[sfCount] = {"Check", "Order", "Invoice", "Shift number", "Shift date"};
  for (const SliceCase& c : cases) {
    TSliceDim slice[sfCount];
    for (int f = 0; f < sfCount; ++f) {
      const std::string v = c.dims[size_t(f)];
      slice[f].Caption = captions[f];
      slice[f].Value = v == "-" || v == "out" ? "" : v;
      // A 0 check lies on the table: it has no value there, so it does not count.
      slice[f].Counts = v != "-" && v != "0";
    }
    if (c.error != nullptr) {
      try {
        SliceNamesReceipt(slice);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const ProcessErrorException& e) {
        EXPECT_EQ(e.GetErrorCode(), 627) << c.name;
        EXPECT_NE(e.Message().find(std::string("Field \"") + c.error + "\" is not found in olap slice."),
                  std::string::npos)
            << c.name << ": " << e.Message();
      }
    } else {
      EXPECT_EQ(SliceNamesReceipt(slice), c.names) << c.name;
    }
  }
}

// --- the video tag

TEST(OlapVideo, TheTagCutsTheMomentToItsMinute) {
  struct Case {
    int32_t server;
    int h, m, s;
    const char* tag;
    int32_t seconds;
  } cases[] = {
      {7, 14, 30, 45, "7_20261215143000", 45},
      {12, 0, 0, 0, "12_20261215000000", 0},
      {3, 23, 59, 59, "3_20261215235900", 59},
  };
  for (const Case& c : cases) {
    const TDateTime moment(double(EncodeDate(2026, 12, 15)) + double(EncodeTime(c.h, c.m, c.s, 0)));
    int32_t seconds = -1;
    EXPECT_EQ(OlapVideoTag(c.server, moment, seconds), c.tag);
    EXPECT_EQ(seconds, c.seconds) << c.tag;
  }
}

// --- the HTML fix-up

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

TEST(OlapHtmlExport, CellsAndCharsetBecomeUtf8AndUntouchedFilesStay) {
  TTempFolder folder("olaphtml");
  struct Case {
    const char* name;
    std::string in, out;
    bool rewritten;
  } cases[] = {
      {"no cells, no charset", "<HTML>\r\n<BODY>Sales</BODY>\r\n</HTML>\r\n", "", false},
      {"cp1251 cell, entity kept", "<tr><td class=x>\xCF\xE8\xE2\xEE&nbsp;&amp;</td><td>\xE0</td></tr>\n",
       "<tr><td class=x>\xD0\x9F\xD0\xB8\xD0\xB2\xD0\xBE&nbsp;&amp;</td><td>\xE0</td></tr>\n", true},
      {"UTF-8 cell kept", "<TD>\xD0\x9F\xD0\xB8\xD0\xB2\xD0\xBE</TD>\n", "", false},
      {"charset declared", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n", true},
  };
  for (const Case& c : cases) {
    const std::string file = folder.File(std::string(c.name) + ".html");
    WriteFile(file, c.in);
    const auto before = std::filesystem::last_write_time(file);
    EXPECT_EQ(FixExportedHtml(file, 1251), c.rewritten) << c.name;
    EXPECT_EQ(ReadFile(file), c.rewritten ? c.out : c.in) << c.name;
    if (!c.rewritten) {
      EXPECT_EQ(std::filesystem::last_write_time(file), before) << c.name;
    }
  }
}

// A rewrite that cannot be written whole (here the disk fills at 8 KiB, in a
// child process so the limit is its own) raises and leaves the export as it was.
TEST(OlapHtmlExport, ARewriteThatCannotBeWrittenLeavesTheExport) {
  TTempFolder folder("olaphtml");
  const std::string file = folder.File("sales.html");
  std::string html;
  while (html.size() < 20000) html += "<tr><td>\xCF\xE8\xE2\xEE</td></tr>\n";
  WriteFile(file, html);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      FixExportedHtml(file, 1251);
    } catch (const EFCreateError& e) {
      ::_exit(e.Message() == "Cannot create file \"" + file + "\". File too large" ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: another error";
  EXPECT_EQ(ReadFile(file), html);
}

// --- the controller over reference items

// A controller whose cube structure and clicked cell the test gives.
class TTestReport : public TvqOLAPReport {
 public:
  using TvqOLAPReport::TvqOLAPReport;
  std::string CubeStructText(Tvq7OlapCube*) override {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    waitCursorSeen = waitCursorSeen || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    return cubeText;
  }
  bool waitCursorSeen = false;
  std::string DimValueAt(const std::string& name) override {
    const auto found = cell.find(name);
    return found == cell.end() ? std::string() : found->second;
  }
  std::string cubeText;
  std::map<std::string, std::string> cell;
};

// Keeps the programs a report starts; refuses each while Refuse is set.
class TRecordingLauncher final : public TProgramLauncher {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
    if (Refuse) return false;
    Started.emplace_back(program, args);
    return true;
  }
  bool Refuse = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> Started;
};

class OlapController : public RefFixture {
 protected:
  OlapController() : context_(&dialogs_, nullptr, nullptr, nullptr, &launcher_) {
    InstallCubeEngine();
    cubes_ = Register(new Tvq7OlapCubes(), kOlapCubesRefNo, "OLAPCUBES");
    Item<Tvq7OlapCube>(cubes_, 40, [](Tvq7OlapCube* c) { c->SetName(dynstr040("Receipts")); });
    auto* servers = Register(new TVQReportServers(), kReportServersRefNo, "REPORTSERVERS");
    Item<TVQReportServer>(servers, 1, [](TVQReportServer* s) {
      s->SetName(dynstr040("Reporting"));
      s->FNetworkName = SNString("REPSERV");
    });
    groups_ = Register(new TCashGroups(), kCashGroupsRefNo, "CASHGROUPS");
    restaurants_ = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    Item<TVQ7Restaurant>(restaurants_, 5, [](TVQ7Restaurant* r) { r->SetName(dynstr040("Pier")); });
    ShowOlapReceiptHook.Set([this](const TOlapReceiptRequest& r) { receipts_.push_back(r); });
  }
  ~OlapController() override {
    ShowOlapReceiptHook.Reset();
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  void AddCashGroup(int32_t ident, const std::string& netName) {
    Item<TCashGroup>(groups_, ident, [&](TCashGroup* g) {
      g->SetName(dynstr040(netName));
      g->FNetName = netName;
    });
  }
  static std::string StructText(std::initializer_list<std::pair<const char*, tdDimAxis>> dims,
                                std::initializer_list<const char*> facts) {
    tdCubeStruct s(tdVQ7CubeDim::StaticClass());
    for (auto [name, axis] : dims) {
      auto* d = static_cast<tdCubeDim*>(s.Dims()->Add());
      d->PutFieldName(name);
      d->PutCaption(std::string(name) + " caption");
      d->FDimAxis = axis;
    }
    for (const char* name : facts) static_cast<tdCubeFact*>(s.Facts()->Add())->PutFieldName(name);
    return s.AsText();
  }

  TScriptedDialogs dialogs_;
  TRecordingLauncher launcher_;
  TProgramContext context_;
  TReferentCollection* cubes_ = nullptr;
  TReferentCollection* groups_ = nullptr;
  TReferentCollection* restaurants_ = nullptr;
  std::vector<TOlapReceiptRequest> receipts_;
};

TEST_F(OlapController, ANilCubeChangesNothingAndTheSameCubeLoadsOnce) {
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  EXPECT_EQ(report.ReportServer()->GetIdent(), 1);
  report.cubeText = StructText({{"CHECKNUM", daVertDim}}, {"TOTAL"});
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  EXPECT_EQ(report.CubeIdent(), 40);
  EXPECT_EQ(report.FRepName, "Receipts");
  EXPECT_EQ(report.GetCubeStruct()->Dims()->Count(), 1);
  report.cubeText = StructText({}, {"TOTAL"});
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  report.SetCube(nullptr);
  EXPECT_EQ(report.CubeIdent(), 40);
  EXPECT_EQ(report.GetCubeStruct()->Dims()->Count(), 1);
}

TEST_F(OlapController, BindingAReportTakesItsTextsAndCharsetsOnceUnderTheHourglass) {
  EnsureApplication();
  auto* params = Register(new TParameters(), kParametersRefNo, "PARAMETERS");
  Item<TParameter>(params, 82, [](TParameter* p) { p->FShortValue = 186; });
  Item<Tvq7OlapCube>(cubes_, 41, [](Tvq7OlapCube* c) {
    c->SetName(dynstr040("Stock"));
    c->FCubePurpose = caReferencesData;
  });
  auto* reports = Register(new Tvq7OlapReports(), kOlapReportsRefNo, "OLAPREPORTS");
  const std::pair<int32_t, int32_t> cubeOf[] = {{21, 40}, {22, 41}, {23, 99}};
  for (auto [ident, cube] : cubeOf)
    Item<Tvq7OlapReport>(reports, ident, [ident = ident, cube = cube](Tvq7OlapReport* r) {
      r->SetName(dynstr040("Report " + std::to_string(ident)));
      r->FCube = cube;
      if (ident != 21) return;
      r->FReportTitle = String100("Sales by waiter");
      r->FAltReportTitle = String100("Ventes par serveur");
    });
  // Field names in the alternative data language, which is active.
  const int32_t mainCharset = MainDataDict().ToCharset, altCharset = AltDataDict().ToCharset;
  const bool altActive = IsAltLanguageActive();
  ScopeExit restore([&] {
    MainDataDict().ToCharset = mainCharset;
    AltDataDict().ToCharset = altCharset;
    SetAltLanguageActive(altActive, 0);
  });
  MainDataDict().ToCharset = 204;
  AltDataDict().ToCharset = 161;
  SetAltLanguageActive(true, 0);

  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  report.cubeText = StructText({{"CHECKNUM", daVertDim}}, {"TOTAL"});
  report.SetReport(reports->Find<Tvq7OlapReport>(21));
  EXPECT_EQ(report.CubeIdent(), 40);
  EXPECT_EQ(report.FRepName, "Report 21");
  EXPECT_EQ(report.GetCubeStruct()->FCaption, "Report 21");
  // The title in the data language in use.
  EXPECT_EQ(report.GetRepParams()->FReportTitle, "Ventes par serveur");
  EXPECT_EQ(uint8_t(report.GetRepParams()->FCharSet), 186);
  EXPECT_EQ(uint8_t(report.GetRepParams()->FFldNameCharSet), 161);
  TDictList& ui = DictList();
  EXPECT_EQ(uint8_t(report.GetRepParams()->FUserObjCharSet),
            uint8_t(ui.GetDictCount() > 0 ? ui.GetDictCharset(ui.GetActiveDictIndex()) : 0));
  // The cube's structure was read under the hourglass, which is gone again.
  EXPECT_TRUE(report.waitCursorSeen);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Only a references cube's engine gets the layout before the sync.
  EXPECT_FALSE(CubeWindowStructure(report.CubeHandle()));

  // The bound report again does nothing; nil forgets it and keeps the layout.
  report.GetCubeStruct()->FCaption = "changed here";
  report.waitCursorSeen = false;
  report.SetReport(reports->Find<Tvq7OlapReport>(21));
  EXPECT_FALSE(report.waitCursorSeen);
  EXPECT_EQ(report.GetCubeStruct()->FCaption, "changed here");
  report.SetReport(nullptr);
  EXPECT_EQ(report.Report(), nullptr);
  EXPECT_EQ(report.GetCubeStruct()->FCaption, "changed here");
  EXPECT_EQ(report.GetCubeStruct()->Dims()->Count(), 1);

  // A report without a title takes its name; the main data language's charset.
  SetAltLanguageActive(false, 0);
  report.SetReport(reports->Find<Tvq7OlapReport>(22));
  EXPECT_EQ(report.GetRepParams()->FReportTitle, "Report 22");
  EXPECT_EQ(uint8_t(report.GetRepParams()->FFldNameCharSet), 204);
  EXPECT_TRUE(CubeWindowStructure(report.CubeHandle()));

  // A cube that is missing fails the binding, and the cursor comes back.
  EXPECT_THROW(report.SetReport(reports->Find<Tvq7OlapReport>(23)), Exception);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OlapController, FieldsTheCubeLostAreAskedAboutOnceAndNoKeepsTheLayout) {
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  report.cubeText = StructText({{"CHECKNUM", daVertDim}, {"WAITER", daHorDim}, {"TABLE", daOutDim}}, {"TOTAL", "TIPS"});
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  const std::string layout = report.GetCubeStruct()->AsText();
  // The cube dropped WAITER, TABLE and TIPS; TABLE lies outside the table.
  report.cubeText = StructText({{"CHECKNUM", daNone}}, {"TOTAL"});
  dialogs_.AnswerYesNo(false);
  EXPECT_FALSE(report.SyncWithCube());
  ASSERT_EQ(dialogs_.Questions().size(), 1u);
  EXPECT_EQ(dialogs_.Questions()[0],
            "Fields \"WAITER:WAITER caption, TIPS:\", which is used in report, are absent in cube structure. Delete "
            "its from report?");
  EXPECT_EQ(report.GetCubeStruct()->AsText(), layout);

  // Yes takes the cube's fields and keeps the report's axes for those left.
  dialogs_.AnswerYesNo(true);
  EXPECT_TRUE(report.SyncWithCube());
  tdCubeDims* dims = report.GetCubeStruct()->Dims();
  ASSERT_EQ(dims->Count(), 1);
  EXPECT_EQ(dims->Field(0)->FDimAxis, daVertDim);
  EXPECT_EQ(report.GetCubeStruct()->Facts()->Count(), 1);
}

TEST_F(OlapController, DrillDownOpensTheReceiptOnTheCashGroupOfTheSlice) {
  AddCashGroup(8, "MID8");
  AddCashGroup(9, "MID9");
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  report.cubeText = StructText({{"CHECKNUM", daVertDim}, {"MIDSERVER", daVertDim}, {"SHIFTDATE", daOutDim}}, {"TOTAL"});
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  report.cell = {{"CHECKNUM", "1204"}, {"MIDSERVER", "MID9"}};
  report.ShowCheck();
  ASSERT_EQ(receipts_.size(), 1u);
  EXPECT_EQ(receipts_[0].CashGroup, 9);
  EXPECT_EQ(receipts_[0].CheckNum, "1204");
  EXPECT_EQ(receipts_[0].ServerName, "REPSERV");

  report.cell = {{"CHECKNUM", "1204"}, {"MIDSERVER", "NOSUCH"}};
  try {
    report.ShowCheck();
    ADD_FAILURE() << "an unknown cash server opened a receipt";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 5065);
  }
  // Without a network name and with two cash groups the slice names none.
  report.cell = {{"CHECKNUM", "1204"}};
  try {
    report.ShowCheck();
    ADD_FAILURE() << "no cash group, yet a receipt opened";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 627);
  }
  // Errors of an action show in a box; the window stays.
  report.RunAction(1);
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(receipts_.size(), 1u);
}

TEST_F(OlapController, TheReceiptIsModalOnlyWithTheSwitchAndItsVideoRunsWhileTheReportLives) {
  AddCashGroup(9, "MID9");
  ScopeExit restore([] { SetOlapProgramParams({}); });
  for (const bool modal : {false, true}) {
    SetOlapProgramParams(modal ? std::vector<std::string>{"/MODALCHECKFORM"} : std::vector<std::string>{"-x"});
    receipts_.clear();
    const size_t messages = dialogs_.MessageTexts().size();
    {
      TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
      tdCubeStruct s(tdVQ7CubeDim::StaticClass());
      for (const char* name : {"CHECKNUM", "MIDSERVER"}) {
        auto* dim = static_cast<tdCubeDim*>(s.Dims()->Add());
        dim->PutFieldName(name);
        dim->FFieldType = oftString;
        dim->FDimAxis = daVertDim;
      }
      report.cubeText = s.AsText();
      report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
      report.cell = {{"CHECKNUM", "1204"}, {"MIDSERVER", "MID9"}};
      report.ShowCheck();
      ASSERT_EQ(receipts_.size(), 1u);
      EXPECT_EQ(receipts_[0].Modal, modal);
      ASSERT_TRUE(receipts_[0].VideoHandler);
      // The slice has no moment: the report's video answers 7007.
      receipts_[0].VideoHandler();
      ASSERT_EQ(dialogs_.MessageTexts().size(), messages + 1);
      EXPECT_NE(dialogs_.MessageTexts().back().find("are requried to play video"), std::string::npos);
    }
    // The receipt outlives its report: its video does nothing then.
    receipts_[0].VideoHandler();
    EXPECT_EQ(dialogs_.MessageTexts().size(), messages + 1);
  }
}

TEST_F(OlapController, ValuesOfABoundDimensionShowAsItemNames) {
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  report.cubeText = StructText({{"RESTAURANT", daVertDim}, {"GONE", daVertDim}, {"PLAIN", daVertDim}}, {"TOTAL"});
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  auto collectionOf = [&](const char* dim, const char* name) {
    tdCubeDims* dims = report.GetCubeStruct()->Dims();
    static_cast<tdVQ7CubeDim*>(dims->Field(dims->IndexOfName(dim)))->PutCollectionName(name);
  };
  collectionOf("RESTAURANT", "RESTAURANTS");
  collectionOf("GONE", "NOSUCHCOLLECTION");
  struct Case {
    const char* dim;
    const char* key;
    const char* shown;
  } cases[] = {
      {"RESTAURANT", "5", "Pier"}, {"GONE", "5", "5"},  {"RESTAURANT", "0", "0"}, {"RESTAURANT", "x", "x"},
      {"RESTAURANT", "77", "77"},  {"PLAIN", "5", "5"}, {"GONE", "5", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(report.GetMemberCaption(c.dim, c.key), c.shown) << c.dim << "/" << c.key;
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(OlapController, FilterKindsByBindingRestaurantCountAndReportEngine) {
  struct Case {
    const char* collection;
    const char* dictionary;
    const char* dictField;
    tdOLAPFieldType type;
    int restaurants;
    TGenerateReportType engine;
    bool noValueFilters;
    TClass expected;
  } cases[] = {
      {"EMPLOYEES", "", "", oftInteger, 1, rtFR2, false, TvqDictFilterItem::StaticClass()},
      {"", "CURRENCIES", "", oftString, 1, rtFR2, false, TvqDictFilterItem::StaticClass()},
      {"RESTAURANTS", "", "", oftInteger, 1, rtFR2, false, TRangeIntFilterItem::StaticClass()},
      {"RESTAURANTS", "", "", oftString, 1, rtFR2, false, TMiscFilterItem::StaticClass()},
      {"", "RESTAURANTS", "NAME", oftString, 1, rtFR4, false, TNewDictFilterItem::StaticClass()},
      {"", "RESTAURANTS", "", oftString, 1, rtFR4, false, TMiscSQLFilterItem::StaticClass()},
      {"", "", "", oftString, 1, rtFR2, false, TMiscFilterItem::StaticClass()},
      {"", "", "", oftString, 1, rtFR2, true, nullptr},
      {"RESTAURANTS", "", "", oftString, 1, rtFR4, true, nullptr},
      {"restaurants", "", "", oftInteger, 2, rtFR2, false, TvqRestaurantFilterItem::StaticClass()},
  };
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  for (const Case& c : cases) {
    if (c.restaurants == 2 && restaurants_->Find(6) == nullptr)
      Item<TVQ7Restaurant>(restaurants_, 6, [](TVQ7Restaurant* r) { r->SetName(dynstr040("Harbour")); });
    SetOlapProgramParams(c.noValueFilters ? std::vector<std::string>{"-noValueFilters"} : std::vector<std::string>{});
    tdVQ7CubeDim dim;
    dim.PutFieldName("FIELD");
    dim.PutCollectionName(c.collection);
    dim.FDimDictionary = c.dictionary;
    dim.FDimDictField = c.dictField;
    dim.FFieldType = c.type;
    report.GetRepParams()->FGenerateReportType = c.engine;
    TClass kind = report.FilterItemClassFor(&dim);
    EXPECT_EQ(kind, c.expected) << c.collection << c.dictionary << " " << c.restaurants << " " << int(c.type);
  }
  SetOlapProgramParams({});
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(OlapController, AReportServerFilterWithoutAChoiceLoadsNothing) {
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  // No server filter at all, then one without a chosen server.
  EXPECT_FALSE(report.FilterSourceChanged());
  EXPECT_EQ(report.ReportServer(), nullptr) << "the server is reset first";
  tdVQ7CubeDim dim;
  dim.PutFieldName("SERVER");
  report.CompanionFilterItems()->Add(TFilterItem::CreateForDim(TvqDictFilterItem::StaticClass(), &dim));
  EXPECT_FALSE(report.FilterSourceChanged());
  // FastReport 4 reports read their data on the server: nothing to load here.
  report.GetRepParams()->FGenerateReportType = rtFR4;
  EXPECT_TRUE(report.FilterSourceChanged());
  SetOlapProgramParams({"/NOVALUEFILTERS"});
  EXPECT_FALSE(report.FilterSourceChanged());
  SetOlapProgramParams({});
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(OlapController, TheVideoMomentIsChosenAmongSplitPairsAndDateTimesOnTheTable) {
  AddCashGroup(9, "MID9");
  groups_->Find<TCashGroup>(9)->FRestaurant = TLinkToRestaurant(5);
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  tdCubeStruct s(tdVQ7CubeDim::StaticClass());
  struct TDim {
    const char* Name;
    const char* Caption;
    tdOLAPFieldType Type;
    tdDimAxis Axis;
    tdDimModifier Modifier;
  };
  // A pair shares the name up to its first "_"; OPEN_12 has no date part, a
  // split date-time and one outside the table are no candidates.
  const TDim dims[] = {{"MIDSERVER", "", oftString, daVertDim, dm_none},
                       {"CLOSE_8", "Close date", oftDate, daVertDim, dm_date_split},
                       {"CLOSE_12", "Close time", oftString, daHorDim, dm_time_split},
                       {"OPEN_12", "Open time", oftString, daHorDim, dm_time_split},
                       {"PAID", "Paid at", oftDateTime, daHorDim, dm_none},
                       {"SPLITDT", "Split", oftDateTime, daHorDim, dm_date_split},
                       {"VOIDED", "Voided at", oftDateTime, daOutDim, dm_none}};
  for (const TDim& d : dims) {
    auto* dim = static_cast<tdCubeDim*>(s.Dims()->Add());
    dim->PutFieldName(d.Name);
    dim->PutCaption(d.Caption);
    dim->FFieldType = d.Type;
    dim->FDimAxis = d.Axis;
    dim->FDimModifier = d.Modifier;
  }
  report.cubeText = s.AsText();
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  report.cell = {{"MIDSERVER", "MID9"},
                 {"CLOSE_8", FloatToStr(double(EncodeDate(2026, 12, 15)))},
                 {"CLOSE_12", FloatToStr(double(EncodeTime(14, 30, 45, 0)))},
                 {"PAID", FloatToStr(double(EncodeDate(2026, 12, 16)) + double(EncodeTime(9, 5, 7, 0)))},
                 {"VOIDED", FloatToStr(double(EncodeDate(2026, 12, 17)))}};
  std::vector<std::string> offered;
  int pick = 0;
  dialogs_.OnModal(&SelectStringFromList, [&](const std::string&, const std::vector<std::string>& labels) {
    offered = labels;
    return pick;
  });
  OlapWindowSettings().VideoViewProgram = "/opt/video/viewer";
  ScopeExit noViewer([] { OlapWindowSettings().VideoViewProgram.clear(); });
  const std::pair<int, const char*> picks[] = {{0, "9_20261215143000 45"}, {1, "9_20261216090500 7"}};
  for (auto [index, tagAndSeconds] : picks) {
    pick = index;
    launcher_.Started.clear();
    report.RunAction(2);
    EXPECT_EQ(offered, (std::vector<std::string>{"Close date + Close time", "Paid at"}));
    ASSERT_EQ(launcher_.Started.size(), 1u) << index;
    const std::vector<std::string>& args = launcher_.Started[0].second;
    EXPECT_EQ(args[3] + " " + args[4], tagAndSeconds);
  }
  // A cancelled choice: 7007.
  pick = -1;
  launcher_.Started.clear();
  report.RunAction(2);
  EXPECT_TRUE(launcher_.Started.empty());
  ASSERT_EQ(dialogs_.MessageTexts().size(), 1u);
  EXPECT_NE(dialogs_.MessageTexts()[0].find("are requried to play video"), std::string::npos);
}

TEST_F(OlapController, VideoStartsTheViewerAtTheMinuteOfTheClickedMoment) {
  AddCashGroup(9, "MID9");
  groups_->Find<TCashGroup>(9)->FRestaurant = TLinkToRestaurant(5);
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  tdCubeStruct s(tdVQ7CubeDim::StaticClass());
  auto* mid = static_cast<tdCubeDim*>(s.Dims()->Add());
  mid->PutFieldName("MIDSERVER");
  mid->FFieldType = oftString;
  mid->FDimAxis = daVertDim;
  auto* moment = static_cast<tdCubeDim*>(s.Dims()->Add());
  moment->PutFieldName("CLOSETIME");
  moment->FFieldType = oftDateTime;
  moment->FDimAxis = daHorDim;
  report.cubeText = s.AsText();
  report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
  const double at = double(EncodeDate(2026, 12, 15)) + double(EncodeTime(14, 30, 45, 0));
  report.cell = {{"MIDSERVER", "MID9"}, {"CLOSETIME", FloatToStr(at)}};

  const auto& started = launcher_.Started;
  // Without a viewer program the box names the tag.
  OlapWindowSettings().VideoViewProgram.clear();
  report.RunAction(2);
  ASSERT_EQ(dialogs_.MessageTexts().size(), 1u);
  EXPECT_EQ(dialogs_.MessageTexts()[0],
            "Can not play video with tag: '9_20261215143000', DLL not found: GetVideoView.DLL");
  EXPECT_TRUE(started.empty());

  OlapWindowSettings().VideoViewProgram = "/opt/video/viewer";
  report.RunAction(2);
  // A viewer that does not start is named.
  launcher_.Refuse = true;
  report.RunAction(2);
  OlapWindowSettings().VideoViewProgram.clear();
  ASSERT_EQ(dialogs_.MessageTexts().size(), 2u);
  EXPECT_EQ(dialogs_.MessageTexts()[1], "Unable to execute '/opt/video/viewer'");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, "/opt/video/viewer");
  const std::vector<std::string>& args = started[0].second;
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[0], "5");
  EXPECT_EQ(args[3], "9_20261215143000");
  EXPECT_EQ(args[4], "45");
  EXPECT_EQ(args[7], "640");
  EXPECT_EQ(args[8], "480");

  // Without a moment on the table there is no video: 7007.
  report.cell.erase("CLOSETIME");
  report.RunAction(2);
  ASSERT_EQ(dialogs_.MessageTexts().size(), 3u);
  EXPECT_NE(dialogs_.MessageTexts()[2].find("are requried to play video"), std::string::npos);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(OlapController, ExportsKeepTheProposedNameWithoutTheExportDialogParameter) {
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  std::string name = "/tmp/sales.html";
  EXPECT_TRUE(report.SelectExportFileName(name));
  EXPECT_EQ(name, "/tmp/sales.html");
  EXPECT_TRUE(dialogs_.FileChoices().empty());
}

TEST_F(OlapController, AnExportedHtmlTableIsReadInTheDataLanguagesCodePage) {
  const int32_t mainCharset = MainDataDict().ToCharset;
  const bool altActive = IsAltLanguageActive();
  ScopeExit restore([&] {
    MainDataDict().ToCharset = mainCharset;
    SetAltLanguageActive(altActive, 0);
  });
  SetAltLanguageActive(false, 0);
  // Greek: byte 0xC1 is capital alpha there (and a Cyrillic letter in 1251).
  MainDataDict().ToCharset = 161;
  TTempFolder folder("olaphtml");
  const std::string file = folder.Path() + "/greek.html";
  std::ofstream(file, std::ios::binary) << "<TR><TD>\xC1 &amp;</TD></TR>\n";
  TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
  report.ExportDone(file);
  std::stringstream html;
  html << std::ifstream(file, std::ios::binary).rdbuf();
  EXPECT_EQ(html.str(), "<TR><TD>\u0391 &amp;</TD></TR>\n");
}

// The grid settings the controller hands the engine, in the order given.
std::vector<std::string>& GridCalls() {
  static std::vector<std::string> calls;
  return calls;
}
void RecordGridColor(const char* key, int32_t color) {
  GridCalls().push_back(std::string("color ") + key + " " + std::to_string(color));
}
void RecordGridFont(const char* key, const char* name, int32_t color, int32_t size, int32_t style, int32_t charset) {
  GridCalls().push_back(std::string("font ") + key + " " + name + " " + std::to_string(color) + " " +
                        std::to_string(size) + " " + std::to_string(style) + " " + std::to_string(charset));
}
void RecordCharset(int32_t charset) { GridCalls().push_back("charset " + std::to_string(charset)); }
// A button with the size of its glyph ("none" without one).
void RecordButton(int32_t id, const char* hint, const char* caption, TCubeButtonClick, void*, TStream* icon) {
  std::string glyph = "none";
  if (icon != nullptr) {
    std::string bytes(size_t(icon->Size()), '\0');
    icon->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    const QImage image = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
    glyph = std::to_string(image.width()) + "x" + std::to_string(image.height());
  }
  GridCalls().push_back("button " + std::to_string(id) + " " + hint + "|" + caption + " " + glyph);
}

TEST_F(OlapController, TheWindowGetsTheGridColoursFontsAndCharsetThenTheStylesFonts) {
  // The engine as installed, with its grid settings recorded.
  TCubeLibrary recording;
  for (const auto& [name, entry] : CubeEngineLibrary().Entries) {
    TCubeEntry e = entry;
    if (name == "_SetGridColor") e = CubeEntry(&RecordGridColor);
    if (name == "_SetGridFont") e = CubeEntry(&RecordGridFont);
    if (name == "_SetCharset") e = CubeEntry(&RecordCharset);
    if (name == "_AddButton") e = CubeEntry(&RecordButton);
    recording.Entries.emplace_back(name, e);
  }
  UnloadCubeLibrary();
  RegisterCubeLibrary("CubeDLL.dll", &recording);
  EnsureApplication();
  auto* params = Register(new TParameters(), kParametersRefNo, "PARAMETERS");
  Item<TParameter>(params, 215, [](TParameter* p) { p->FShortValue = 1; });
  // The styles' fonts take the data language's charset.
  const int32_t mainCharset = MainDataDict().ToCharset;
  const bool altActive = IsAltLanguageActive();
  SetAltLanguageActive(false, 0);
  MainDataDict().ToCharset = 204;
  // The repository has two of the window's styles.
  CubeFontStyleHook.Set([](const std::string& name, TCubeFontStyle& font) {
    if (name != "stCubeDLLDataFont" && name != "stCubeDLLTotalFont") return false;
    font = {.Name = name == "stCubeDLLDataFont" ? "Arial" : "Tahoma", .Color = 255, .Size = 10, .Style = 2};
    return true;
  });
  GridCalls().clear();
  // The window's placement goes to a user.ini of the test's own.
  TTempFolder folder("olapwindowlook");
  const std::string base = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit restore([base, mainCharset, altActive] {
    CubeFontStyleHook.Reset();
    GridCalls().clear();
    SetStoreBaseFolder(base);
    MainDataDict().ToCharset = mainCharset;
    SetAltLanguageActive(altActive, 0);
  });
  {
    TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
    report.cubeText = StructText({{"CHECKNUM", daVertDim}}, {"TOTAL"});
    report.SetCube(cubes_->Find<Tvq7OlapCube>(40));
    report.FormCreate();
  }
  TDictList& dictionaries = DictList();
  const int32_t uiCharset =
      dictionaries.GetDictCount() > 0 ? dictionaries.GetDictCharset(dictionaries.GetActiveDictIndex()) : 1;
  const std::vector<std::string> expected = {
      "color DataGridColor 13393454",
      "color DimBkColor 14410210",
      "color DimFilterBkColor " + std::to_string(kCubeColorWindow),
      "font DimTitleFont MS Sans Serif 0 8 1 1",
      "color DimTitleBkColor 15717318",
      "color DimTitleDragBkColor 13003057",
      "color DimTitleInactiveBkColor 12639424",
      "charset " + std::to_string(uiCharset),
      "font DataFont Arial 255 10 2 204",
      "font TotalFont Tahoma 255 10 2 204",
      // The buttons follow with the shared form's glyphs.
      "button 101 Save|Save 24x24",
      "button 103 View Video|View &Video 24x24",
      "button 102 Close without saving|Close without saving 24x24",
  };
  EXPECT_EQ(GridCalls(), expected);
  UnloadCubeLibrary();
  InstallCubeEngine();
}

int32_t FailingCubeCount(int32_t*) { return 1; }

TEST_F(OlapController, AFailedCubeCountAfterAReportShowsAsAnErrorBoxAndKeepsTheEngine) {
  EnsureApplication();
  // What earlier reports posted runs against the engine they knew.
  QCoreApplication::processEvents();
  TCubeLibrary failing;
  for (const auto& [name, entry] : CubeEngineLibrary().Entries)
    failing.Entries.emplace_back(name, name == "_GetCubeCount" ? CubeEntry(&FailingCubeCount) : entry);
  UnloadCubeLibrary();
  RegisterCubeLibrary("CubeDLL.dll", &failing);
  ScopeExit restore([] {
    UnloadCubeLibrary();
    InstallCubeEngine();
  });
  { TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1); }
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs_.MessageTexts(), std::vector<std::string>{"TvqOlapForm.OnReportDestroying: GetCubeCount failed"});
  EXPECT_TRUE(CubeLibraryLoaded());
}

TEST_F(OlapController, EachReportsWindowComesBackWhereThatReportsWindowWasClosed) {
  TTempFolder folder("olapplacement");
  const std::string base = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  auto* reports = Register(new Tvq7OlapReports(), kOlapReportsRefNo, "OLAPREPORTS");
  for (int32_t ident : {11, 12})
    Item<Tvq7OlapReport>(reports, ident, [ident](Tvq7OlapReport* r) {
      r->SetName(dynstr040("Report " + std::to_string(ident)));
      r->FCube = 40;
    });
  using TRect = std::array<int32_t, 4>;
  // Opens the report's window (as the engine does) and closes it at closeAt.
  auto open = [&](int32_t ident, const TRect* closeAt) {
    TTestReport report(ProgramOlapReportContext(ProgramDialogs()), 1);
    report.cubeText = StructText({{"CHECKNUM", daVertDim}}, {"TOTAL"});
    report.SetReport(reports->Find<Tvq7OlapReport>(ident));
    report.FormCreate();
    TRect shown{};
    CubeEntries().GetCubeWindowPos(shown.data());
    if (closeAt != nullptr) CubeEntries().SetCubeWindowPos((*closeAt)[0], (*closeAt)[1], (*closeAt)[2], (*closeAt)[3]);
    return shown;
  };
  const TRect first{10, 20, 610, 420}, second{50, 60, 850, 660};
  open(11, &first);
  open(12, &second);
  EXPECT_EQ(open(11, nullptr), first);
  EXPECT_EQ(open(12, nullptr), second);
  EXPECT_EQ(open(11, nullptr), first);
  std::stringstream ini;
  ini << std::ifstream(folder.Path() + "/user.ini").rdbuf();
  EXPECT_NE(ini.str().find("11.vqOlapForm"), std::string::npos) << ini.str();
  EXPECT_NE(ini.str().find("12.vqOlapForm"), std::string::npos) << ini.str();
  SetStoreBaseFolder(base);
}

}  // namespace
}  // namespace vq::test
