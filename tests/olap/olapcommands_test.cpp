// The OLAP commands of the reference editor: what each offers for the
// user's privileges and the selected cubes, recalculation on the connected
// report server, and the external viewer's cube-info file.
#include "olap/report/olapcommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "core/text/datalangs.h"
#include "domain/model/codes.h"
#include "domain/model/itemedit.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "refedit/window/refeditreg.h"
#include "reffixture.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class OlapCommands : public RefFixture {
 protected:
  OlapCommands() {
    CodeController().Clear();
    cubes_ = Register(new Tvq7OlapCubes(), kOlapCubesRefNo, "OLAPCUBES");
    statuses_ = Register(new Tvq7OLAPCubeStatuses(), kOlapCubeStatusesRefNo, "OLAPCUBESTATUSES");
    reports_ = Register(new Tvq7OlapReports(), kOlapReportsRefNo, "OLAPREPORTS");
    struct {
      int32_t ident;
      TOlapCubePurpose purpose;
      TCubeSourceType source;
    } cubes[] = {{1, caReportData, cstPRM},
                 {2, caReportData, cstSQLPivra},
                 {3, caCashReportData, cstPRM},
                 {4, caReferencesData, cstPRM},
                 {5, caCellarbyData, cstSQLPivra}};
    for (const auto& c : cubes)
      Item<Tvq7OlapCube>(cubes_, c.ident, [&c](Tvq7OlapCube* cube) {
        cube->SetName(dynstr040("Cube " + std::to_string(c.ident)));
        cube->FCubePurpose = c.purpose;
        cube->FSourceType = c.source;
      });
    Item<Tvq7OlapReport>(reports_, 9, [](Tvq7OlapReport* r) { r->SetName(dynstr040("Sales")); });
    PrivilegeHook.Set([this](int32_t number) { return held_.count(number) > 0; });
    ConnectedOlapServerHook.Set([] { return int32_t{2}; });
    RegisterOlapItemCommands();
  }
  ~OlapCommands() override {
    ClearRefEditActions();
    PrivilegeHook.Reset();
    ConnectedOlapServerHook.Reset();
    CodeController().Clear();
  }
  static TRefEditActionCommon& Action(std::string_view name) {
    for (TRefEditActionCommon* a : GetRefEditActions())
      if (a->ActionClassName() == name) return *a;
    throw std::runtime_error("no action " + std::string(name));
  }
  // "visible/enabled" of an action for the items of a collection.
  std::string State(std::string_view action, TReferentCollection* c, std::initializer_list<int32_t> idents) {
    TRefEditActionInfo info;
    info.Visible = true;
    for (int32_t ident : idents) info.Items.push_back(c->Find(ident));
    Action(action).UpdateInfo(info);
    return std::string(info.Visible ? "visible" : "hidden") + "/" + (info.Enabled ? "enabled" : "disabled");
  }

  TReferentCollection* cubes_ = nullptr;
  TReferentCollection* statuses_ = nullptr;
  TReferentCollection* reports_ = nullptr;
  std::set<int32_t> held_{96, 97};
};

TEST_F(OlapCommands, CubeEntriesFollowPrivilegesPurposesAndSourceTypes) {
  struct Case {
    std::set<int32_t> held;
    const char* action;
    bool cubes;
    std::initializer_list<int32_t> idents;
    const char* state;
  } cases[] = {
      {{96, 97}, "TOLAPReportExecute", false, {9}, "visible/enabled"},
      {{97}, "TOLAPReportExecute", false, {9}, "hidden/disabled"},
      {{96, 97}, "TOLAPCubeViewAsReport", true, {1}, "visible/enabled"},
      {{96, 97}, "TOLAPCubePivraGUI", true, {1}, "hidden/enabled"},
      {{96, 97}, "TOLAPCubeViewAsReport", true, {2}, "hidden/enabled"},
      {{96, 97}, "TOLAPCubePivraGUI", true, {2}, "visible/enabled"},
      {{96, 97}, "TOLAPCubeViewAsReport", true, {3}, "visible/disabled"},
      {{96, 97}, "TOLAPCubePivraGUI", true, {5}, "visible/disabled"},
      {{96, 97}, "TOLAPCubeViewAsReport", true, {4}, "visible/enabled"},
      {{96, 97}, "TOLAPCubeViewAsReport", true, {1, 2}, "visible/disabled"},
      {{96, 97}, "TOLAPCubePivraGUI", true, {1, 2}, "visible/disabled"},
      {{96}, "TOLAPCubeViewAsReport", true, {1}, "hidden/disabled"},
      {{96}, "TOLAPCubePivraGUI", true, {2}, "hidden/disabled"},
      {{}, "TRecalculateOLAPCube", true, {3, 4}, "visible/disabled"},
      {{}, "TRecalculateOLAPCube", true, {3, 1}, "visible/enabled"},
      {{}, "TViewOLAPCubeSQL", true, {1, 2}, "visible/disabled"},
      {{}, "TViewOLAPCubeSQL", true, {3}, "visible/enabled"},
  };
  for (const Case& c : cases) {
    held_ = c.held;
    EXPECT_EQ(State(c.action, c.cubes ? cubes_ : reports_, c.idents), c.state)
        << c.action << " over " << *c.idents.begin() << " (" << c.idents.size() << " items)";
  }
}

TEST_F(OlapCommands, RecalculationMarksTheConnectedServersStatusCreatingIt) {
  // No cube has a status yet: the first recalculation makes one.
  TRefEditActionInfo info;
  info.Items = {cubes_->Find(1)};
  Action("TRecalculateOLAPCube").Execute(info);
  auto* statuses = static_cast<Tvq7OLAPCubeStatuses*>(statuses_);
  Tvq7OLAPCubeStatus* first = statuses->FindStatus(2, kOlapCubesRefNo, 1);
  ASSERT_NE(first, nullptr) << "made for the connected server";
  EXPECT_EQ(first->FImmediatly, irManual);
  EXPECT_EQ(statuses->FindStatus(1, kOlapCubesRefNo, 1), nullptr);

  // A selected status is marked as it is, and counts by its cube's purpose.
  EditAndPost(first, [first] { first->FImmediatly = irDefault; });
  info.Items = {first, cubes_->Find(4)};
  TRefEditActionInfo update = info;
  Action("TRecalculateOLAPCube").UpdateInfo(update);
  EXPECT_TRUE(update.Enabled);
  Action("TRecalculateOLAPCube").Execute(info);
  EXPECT_EQ(first->FImmediatly, irManual);
  ASSERT_NE(statuses->FindStatus(2, kOlapCubesRefNo, 4), nullptr);
  EXPECT_EQ(statuses->FindStatus(2, kOlapCubesRefNo, 4)->FImmediatly, irManual);
}

TEST_F(OlapCommands, OneCubeInfoFilePerProcessRewrittenEachTime) {
  TTempFolder runtime("olapinfo");
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  const std::string first = WriteCubeInfoFile(*cubes_->Find<Tvq7OlapCube>(1), "/data/one.cub");
  // The viewer shows the name in the data language in use, as UTF-8.
  Tvq7OlapCube* cube = cubes_->Find<Tvq7OlapCube>(2);
  cube->FAltName = dynstr040(
      "\xEF\xBB\xBF"
      "Куб 2");
  const bool altActive = IsAltLanguageActive();
  SetAltLanguageActive(true, 0);
  const std::string second = WriteCubeInfoFile(*cube, "/data/two.cub");
  SetAltLanguageActive(altActive, 0);
  if (saved != nullptr)
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(first, second);
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08X", unsigned(::getpid()));
  EXPECT_EQ(first, runtime.Path() + "/Tessary 7/vqTempCube/" + pid + ".xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(first.c_str()));
  pugi::xml_node source = doc.child("pivraGUI").child("cubeSourceConfig");
  EXPECT_STREQ(source.child_value("cubeDataFileName"), "/data/two.cub");
  EXPECT_STREQ(source.child_value("cubeUserNameText"), "Куб 2");
  EXPECT_TRUE(doc.child("pivraGUI").child("cubeStructureXML"));
}

}  // namespace
}  // namespace vq::test
