#include "olap/report/olapcommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSaveFile>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "core/text/localize.h"
#include "domain/model/itemedit.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/vqolapreport.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/streams/xmlwriter.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "ui/smalldlgs.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPrivilegeReports = 96;
constexpr int32_t kPrivilegeCubes = 97;

std::string CommandsProgramFolder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path().string() : exe.parent_path().string();
}

// The base folder of the cube-info file: the user's runtime folder, else a
// folder of ours that only we may enter.
fs::path CubeInfoBase() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') return runtime;
  const fs::path own = fs::temp_directory_path() / ("vq7-" + std::to_string(::getuid()));
  std::error_code error;
  fs::create_directories(own, error);
  ::chmod(own.c_str(), 0700);
  return own;
}

pugi::xml_node Child(pugi::xml_node parent, const char* name) {
  pugi::xml_node found = parent.child(name);
  return found ? found : parent.append_child(name);
}

// Both cube viewing commands: privilege 97, one item, a cube of report or
// reference data; pivra tells which of the two sources the entry is for.
void UpdateCubeView(TRefEditActionInfo& info, bool pivra) {
  if (!UserHasPrivilege(kPrivilegeCubes)) {
    info.Visible = false;
    return;
  }
  info.Enabled = info.Items.size() == 1;
  if (info.Items.size() != 1) return;
  auto* cube = dynamic_cast<Tvq7OlapCube*>(info.Items.front());
  if (cube == nullptr) return;
  info.Enabled = cube->FCubePurpose == caReportData || cube->FCubePurpose == caReferencesData;
  info.Visible = (cube->GetSourceType() == cstSQLPivra) == pivra;
}

class TOLAPReportExecute : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override { return {Tvq7OlapReport::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TOLAPReportExecute"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Execute report");
    if (!UserHasPrivilege(kPrivilegeReports)) {
      info.Visible = false;
      return;
    }
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (!info.Items.empty()) ShowOLAPReportHook(info.Items.front());
  }
};

class TOLAPCubeViewAsReport : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {Tvq7OlapCube::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TOLAPCubeViewAsReport"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("View as report");
    UpdateCubeView(info, false);
  }
  void Execute(TRefEditActionInfo& info) override {
    if (!info.Items.empty()) ShowOLAPReportHook(info.Items.front());
  }
};

class TOLAPCubePivraGUI : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {Tvq7OlapCube::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TOLAPCubePivraGUI"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("View as report") + " (Pivra Cube)";
    UpdateCubeView(info, true);
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.empty()) return;
    auto& cube = dynamic_cast<Tvq7OlapCube&>(*info.Items.front());
    const std::string data = fs::absolute(GetCubeFile(&cube, ConnectedOlapServerHook())).string();
    const std::string file = WriteCubeInfoFile(cube, data);
    std::string program = PivraViewerProgram();
    if (program.empty()) program = CommandsProgramFolder() + "/pivrabld/pivragui";
    if (!ProgramLauncher().StartDetached(program, {"cubeInfo=" + file}))
      throw Exception(Format("Unable to execute '%s'", {program + " cubeInfo=\"" + file + "\""}));
  }
};

class TRecalculateOLAPCube : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override {
    return {Tvq7OlapCube::StaticClass(), Tvq7OLAPCubeStatus::StaticClass()};
  }
  std::string_view ActionClassName() const override { return "TRecalculateOLAPCube"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Recalculate");
    info.Enabled = false;
    // A selected status counts by the purpose of its cube.
    for (TReferentItem* item : info.Items) {
      Tvq7OlapCube* cube = dynamic_cast<Tvq7OlapCube*>(item);
      if (auto* status = dynamic_cast<Tvq7OLAPCubeStatus*>(item);
          status != nullptr && status->FrefNo == kOlapCubesRefNo)
        if (TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo))
          cube = cubes->Find<Tvq7OlapCube>(status->FobjID.Value());
      if (cube != nullptr && cube->FCubePurpose == caReportData) {
        info.Enabled = true;
        return;
      }
    }
  }
  void Execute(TRefEditActionInfo& info) override {
    const int32_t server = ConnectedOlapServerHook();
    ForEachItem(info.Items, [server](TReferentItem* item) {
      if (auto* cube = dynamic_cast<Tvq7OlapCube*>(item)) RequestRebuild(cube, server, irManual);
      if (auto* status = dynamic_cast<Tvq7OLAPCubeStatus*>(item))
        EditAndPost(status, [status] { status->FImmediatly = irManual; });
    });
  }
};

class TViewOLAPCubeSQL : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override { return {Tvq7OlapCube::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TViewOLAPCubeSQL"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("View SQL Query");
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    // The editor asks through the dialogs of the window the action runs in.
    if (info.Dialogs == nullptr) return;
    if (auto* cube = info.Items.empty() ? nullptr : dynamic_cast<Tvq7OlapCube*>(info.Items.front()))
      EditCubeSQLQueryHook(cube, *info.Dialogs);
  }
};

}  // namespace

std::string& PivraViewerProgram() {
  static std::string program;
  return program;
}

std::string CubeInfoFileName() {
  const fs::path folder = CubeInfoBase() / "Tessary 7" / "vqTempCube";
  std::error_code error;
  fs::create_directories(folder, error);
  return (folder / (Format("%.8X", {int32_t(::getpid())}) + ".xml")).string();
}

std::string WriteCubeInfoFile(Tvq7OlapCube& cube, const std::string& dataFile) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  pugi::xml_node root = doc.append_child("pivraGUI");
  pugi::xml_node source = Child(root, "cubeSourceConfig");
  Child(source, "cubeDataFileName").text().set(dataFile.c_str());
  // The name the user reads: in the data language in use.
  Child(source, "cubeUserNameText").text().set(GetItemWideCaption(&cube).toStdString().c_str());
  tdCubeStruct structure;
  structure.LoadFromText(cube.GetBlobString("struct"));
  pugi::xml_node xml = Child(root, "cubeStructureXML");
  WriteObjectToXML(&structure, xml);
  std::ostringstream text;
  doc.save(text, "  ");
  const std::string file = CubeInfoFileName();
  QSaveFile out(QString::fromStdString(file));
  const std::string bytes = text.str();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !out.commit())
    throw Exception(Format("Can not write %s", {file}));
  return file;
}

void RegisterOlapItemCommands() {
  static TOLAPReportExecute execute;
  static TOLAPCubeViewAsReport view;
  static TOLAPCubePivraGUI pivra;
  static TRecalculateOLAPCube recalculate;
  static TViewOLAPCubeSQL sql;
  for (TRefEditActionCommon* action :
       std::initializer_list<TRefEditActionCommon*>{&execute, &view, &pivra, &recalculate, &sql})
    if (action->Index() < 0) action->Register();
}

}  // namespace vq
