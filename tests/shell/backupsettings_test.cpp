// "Data Backup" and "Data Restore" on the station: the dialog's model and
// grid, the report of the server's answer, what may be revealed, and the
// whole round against a real vq7refserv on loopback.
#include "shell/exchange/backupsettings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidgetItem>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "domain/staff/manuser.h"
#include "refs/sync/refremote.h"
#include "shell/frame/managerhooks.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::shelltest {
namespace {

// Records what the operations ask of the outside world; optionally passes
// the upload and the call on to a real station.
class TFakeBackupStation : public IBackupStation {
 public:
  std::string ChooseBackupFile(const std::string& title, const std::string& filter, const std::string& start) override {
    Log.push_back("choose " + title + " " + filter);
    Start = start;
    return Chosen;
  }
  void Download(const std::string& source, const std::string& file) override {
    Log.push_back("download " + source + " " + file);
    if (Real) Real->Download(source, file);
  }
  std::string CopyFolder() override { return Copies; }
  void ReloadRestored() override {
    Log.push_back("reload");
    if (Real) Real->ReloadRestored();
  }
  void Upload(const std::string& file, const std::string& destination) override {
    Log.push_back("upload " + file + " " + destination);
    if (Real) Real->Upload(file, destination);
  }
  TBackupAnswer Call(uint8_t type, uint8_t items, const std::string& path) override {
    Log.push_back("call " + std::to_string(type) + " " + std::to_string(items) + " " + path);
    if (Fails) throw EReferentException("S");
    return Real ? Real->Call(type, items, path) : TBackupAnswer{Answer, Unarchived};
  }
  void ShowReport(const std::string& caption, const std::string& text) override {
    Log.push_back("report " + caption);
    Report = text;
  }
  bool Confirm(const std::string& caption, const std::string& question) override {
    Log.push_back("confirm " + caption);
    Question = question;
    return Agrees;
  }
  bool ServerRunsHere() override { return RunsHere; }
  void OpenFolder(const std::string& folder) override { Log.push_back("open " + folder); }
  void ShowError(std::exception_ptr) override { Log.push_back("error"); }

  std::vector<std::string> Log;
  std::string Chosen, Answer, Report, Question, Start;
  std::string Copies = "/copies";
  bool RunsHere = false, Fails = false, Agrees = true;
  uint8_t Unarchived = 0;
  std::unique_ptr<IBackupStation> Real;
};

using TBackupCalls = std::vector<std::string>;

class BackupSettings : public uitest::GuiFixture {};

TEST_F(BackupSettings, TheModelTicksItsDefaultsAndShowsRowsByProcessType) {
  TBackupSettingsModel model;
  EXPECT_EQ(model.ItemsByte(), 25);
  EXPECT_TRUE(model.ProcessItemsVisible());
  EXPECT_FALSE(model.FileNameVisible());
  EXPECT_FALSE(model.MainSettingsVisible());
  model.SetProcessType(1);
  EXPECT_FALSE(model.ProcessItemsVisible());
  EXPECT_TRUE(model.FileNameVisible());
  const struct {
    std::vector<bool> ticks;
    uint8_t byte;
  } cases[] = {
      {{false, false, false, false, false, false}, 0},
      {{true, true, true, true, true, true}, 63},
      {{false, true, false, false, false, true}, 34},
      {{false, false, true, false, true, false}, 20},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.ticks.size(); ++i) model.SetTicked(i, c.ticks[i]);
    EXPECT_EQ(model.ItemsByte(), c.byte);
  }
}

TEST_F(BackupSettings, TheReportListsTheAnswersLinesAndItsLocation) {
  EXPECT_EQ(BackupReport(0, "/srv/backup/backup.VQ7BAK\r\nrefs/vq7.sqlite\r\nlog/s.log"),
            "Backup operation completed successfully.\r\n\r\nArchived files are listed below:\r\n\r\n"
            "refs/vq7.sqlite\r\nlog/s.log\r\n\r\nBackup file location: /srv/backup/backup.VQ7BAK");
  EXPECT_EQ(BackupReport(1, "/srv/data\nrefs/vq7.sqlite\n"),
            "Restore operation completed successfully.\r\n\r\nRestored files are listed below:\r\n\r\n"
            "refs/vq7.sqlite\r\n\r\nRestored files location: /srv/data");
  // A backup copied to this station names its copy last.
  EXPECT_EQ(BackupReport(0, "/srv/backup/backup.VQ7BAK\nrefs/vq7.sqlite", "/home/m/backup/backup.VQ7BAK"),
            "Backup operation completed successfully.\r\n\r\nArchived files are listed below:\r\n\r\n"
            "refs/vq7.sqlite\r\n\r\nBackup file location: /srv/backup/backup.VQ7BAK\r\n"
            "Its copy on this computer: /home/m/backup/backup.VQ7BAK");
  // The ticked rows the server had nothing of are named after the location.
  EXPECT_EQ(BackupReport(0, "/srv/b.VQ7BAK\nrefs/vq7.sqlite", "", 1 | 4),
            "Backup operation completed successfully.\r\n\r\nArchived files are listed below:\r\n\r\n"
            "refs/vq7.sqlite\r\n\r\nBackup file location: /srv/b.VQ7BAK\r\n\r\n"
            "Not archived, the server keeps nothing of: Events Log File, Checks DB");
  // No lines at all: an empty location.
  EXPECT_EQ(BackupReport(0, ""),
            "Backup operation completed successfully.\r\n\r\nArchived files are listed below:\r\n\r\n"
            "\r\nBackup file location: ");
  EXPECT_EQ(BackupUploadName("/home/m/saved.tgz"), "%DB%\\backup.tgz");
  EXPECT_EQ(BackupUploadName("/home/m/x.VQ7BAK"), "%DB%\\backup.VQ7BAK");
  EXPECT_EQ(BackupUploadName("/home/m/noext"), "%DB%\\backup");
}

TEST_F(BackupSettings, OnlyTheFolderOfAnExistingAbsolutePathIsRevealed) {
  test::TTempFolder folder;
  const std::string file = folder.File("backup.VQ7BAK");
  std::ofstream(file) << "x";
  const struct {
    std::string location, folder;
  } cases[] = {
      {file, folder.Path()}, {folder.Path(), folder.Path()}, {folder.File("missing.VQ7BAK"), ""},
      {"backup.VQ7BAK", ""}, {"%DB%\\backup.VQ7BAK", ""},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupRevealFolder(c.location), c.folder) << c.location;
}

TEST_F(BackupSettings, TheOperationsCallWithTheirArgumentsAndRevealOnlyOnTheServersMachine) {
  test::TTempFolder folder;
  const std::string archive = folder.File("backup.VQ7BAK");
  std::ofstream(archive) << "x";
  {
    TFakeBackupStation station;
    station.Answer = archive + "\r\nrefs/vq7.sqlite";
    BackupServerOperation(station, 0, 0, "Backup / Restore Settings");
    // Nothing ticked still asks the server; the archive is copied to this
    // station; elsewhere than the server's machine nothing is opened.
    const std::string download = "download %DB%\\backup.VQ7BAK /copies/backup.VQ7BAK";
    EXPECT_EQ(station.Log,
              (TBackupCalls{"call 0 0 %DB%\\backup.VQ7BAK", download, "report Backup / Restore Settings"}));
    EXPECT_NE(station.Report.find("Its copy on this computer: /copies/backup.VQ7BAK"), std::string::npos);
    station.RunsHere = true;
    station.Log.clear();
    BackupServerOperation(station, 0, 8, "B");
    EXPECT_EQ(station.Log,
              (TBackupCalls{"call 0 8 %DB%\\backup.VQ7BAK", download, "report B", "open " + folder.Path()}));
    station.Answer.clear();
    station.Log.clear();
    BackupServerOperation(station, 0, 8, "B");
    EXPECT_EQ(station.Log, (TBackupCalls{"call 0 8 %DB%\\backup.VQ7BAK", download, "report B"}));
  }
  {
    // Restore: a cancelled choice sends nothing; a chosen file goes up under its own extension.
    TFakeBackupStation station;
    station.Copies = folder.Path();
    TBackupSettingsModel model;
    model.SetProcessType(1);
    EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
    EXPECT_EQ(station.Log, (TBackupCalls{"choose Select backup file... Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK"}));
    // The file dialog offers the copy of the last backup, where it was written.
    EXPECT_EQ(station.Start, archive);
    std::filesystem::remove(archive);
    EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
    EXPECT_EQ(station.Start, folder.Path()) << "without a copy, its folder";
    station.Chosen = "/home/m/saved.tgz";
    station.Answer = "/srv/data\r\nrefs/vq7.sqlite\r\nsettings/users.ini";
    station.Log.clear();
    EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
    EXPECT_EQ(model.FileName, "/home/m/saved.tgz");
    // The server names what it would replace; only after Yes does it restore.
    EXPECT_EQ(station.Log, (TBackupCalls{"choose Select backup file... Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK",
                                         "upload /home/m/saved.tgz %DB%\\backup.tgz", "call 2 0 %DB%\\backup.VQ7BAK",
                                         "confirm R", "call 1 0 %DB%\\backup.VQ7BAK", "reload", "report R"}))
        << "the station reads what it holds again before the report shows";
    EXPECT_EQ(station.Question,
              "Restoring the backup file \"/home/m/saved.tgz\" replaces on the server:\r\n\r\n"
              "refs/vq7.sqlite\r\nsettings/users.ini\r\n\r\n"
              "What was saved on the server since the backup was made is lost. Restore it now?");
    station.Agrees = false;
    station.Log.clear();
    EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
    EXPECT_EQ(station.Log,
              (TBackupCalls{"choose Select backup file... Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK",
                            "upload /home/m/saved.tgz %DB%\\backup.tgz", "call 2 0 %DB%\\backup.VQ7BAK", "confirm R"}))
        << "No restores nothing";
    // The backup type has no file dialog.
    model.SetProcessType(0);
    station.Log.clear();
    EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
    EXPECT_TRUE(station.Log.empty());
  }
  {
    TFakeBackupStation station;
    station.Fails = true;
    EXPECT_THROW(BackupServerOperation(station, 0, 25, "B"), EReferentException);
    EXPECT_EQ(station.Log, (TBackupCalls{"call 0 25 %DB%\\backup.VQ7BAK"}));
  }
}

// The station's file and report windows are the program's dialogs: the
// backup file is chosen by its own name, not a link's target, and the report
// keeps the operation's caption.
TEST_F(BackupSettings, TheStationChoosesAndReportsThroughTheProgramsDialogs) {
  test::TScriptedContext program;
  program.Dialogs.AnswerFile("/srv/kept.VQ7BAK");
  const std::unique_ptr<IBackupStation> station = MakeBackupStation(nullptr);
  EXPECT_EQ(
      station->ChooseBackupFile("Select backup file...", "Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK", "/m/backup"),
      "/srv/kept.VQ7BAK");
  EXPECT_EQ(station->ChooseBackupFile("Select backup file...", "x|*.x", ""), "") << "cancelled";
  const TFileChoice asked = program.Dialogs.FileChoices().front();
  EXPECT_EQ(asked.Start, "/m/backup");
  EXPECT_FALSE(asked.Save);
  EXPECT_TRUE(asked.DontResolveSymlinks);
  EXPECT_EQ(asked.Caption, "Select backup file...");
  EXPECT_EQ(asked.Filter, "Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK");
  station->ShowReport("Backup / Restore Settings", "Backup operation completed successfully.");
  ASSERT_EQ(program.Dialogs.Messages().size(), 1u);
  EXPECT_EQ(program.Dialogs.Messages()[0].Kind, TMessageKind::Information);
  EXPECT_EQ(program.Dialogs.Messages()[0].Caption, "Backup / Restore Settings");
  EXPECT_EQ(program.Dialogs.Messages()[0].Text, "Backup operation completed successfully.");
}

TEST_F(BackupSettings, TheDialogFollowsTheTypeAndKeepsItsChoicesAfterAFailure) {
  TFakeBackupStation station;
  TfmBackupSettings dialog(station);
  dialog.SetProcessType(0);
  EXPECT_TRUE(dialog.Row("Main Settings")->isHidden());
  EXPECT_FALSE(dialog.Row("Process Items")->isHidden());
  EXPECT_EQ(dialog.Row("References DB")->checkState(1), Qt::Checked);
  EXPECT_EQ(dialog.Row("Log DB")->checkState(1), Qt::Unchecked);
  dialog.show();
  uitest::SaveScreenshot(dialog, "TfmBackupSettings");
  dialog.Row("Log DB")->setCheckState(1, Qt::Checked);
  dialog.Row("Events Log File")->setCheckState(1, Qt::Unchecked);
  station.Fails = true;
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(station.Log, (TBackupCalls{"call 0 26 %DB%\\backup.VQ7BAK", "error"}));
  station.Fails = false;
  station.Log.clear();
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(station.Log,
            (TBackupCalls{"call 0 26 %DB%\\backup.VQ7BAK", "download %DB%\\backup.VQ7BAK /copies/backup.VQ7BAK",
                          "report Backup / Restore Settings"}));
  dialog.SetProcessType(1);
  EXPECT_TRUE(dialog.Row("Process Items")->isHidden());
  EXPECT_TRUE(dialog.Row("Main Settings")->isHidden());
}

// The manager logged in on a real vq7refserv made from the demo folder.
class BackupAgainstServer : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH, test::TDemoLogin::Until::Connected));
    RefServerName = test::TDemoLogin::kServer;
  }
  void TearDown() override {
    chain_.Stop();
    RefServerName.clear();
  }
  test::TTempFolder temp_{"vqbackupshell"};
  test::TDemoLogin chain_;
};

TEST_F(BackupAgainstServer, TheManagersBackupAndRestoreGoThroughTheServer) {
  TManUserInfo record;
  DoUserLogin("VQ7SRV", "Admin", chain_.Password(), record, 20000);
  TFakeBackupStation station;
  station.Real = MakeBackupStation(nullptr);
  station.Copies = temp_.Path();
  BackupServerOperation(station, 0, TBackupSettingsModel().ItemsByte(), "Backup / Restore Settings");
  const std::string archive = chain_.DemoFolder() + "/data/backup/backup.VQ7BAK";
  ASSERT_TRUE(std::filesystem::exists(archive));
  // The station holds a copy of the server's archive, byte for byte.
  const auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_GT(bytes(archive).size(), 1000u);
  EXPECT_EQ(bytes(temp_.File("backup.VQ7BAK")), bytes(archive));
  EXPECT_NE(station.Report.find("Archived files are listed below:\r\n\r\nrefs/vq7.sqlite\r\n"), std::string::npos)
      << station.Report;
  EXPECT_NE(station.Report.find("Backup file location: " + std::filesystem::path(archive).lexically_normal().string()),
            std::string::npos)
      << station.Report;
  // The restore of a copy kept under another name and extension.
  const std::string copy = temp_.File("kept.tgz");
  std::filesystem::copy_file(archive, copy);
  station.Chosen = copy;
  TBackupSettingsModel model;
  model.SetProcessType(1);
  EXPECT_FALSE(BackupExecuteDialog(station, model, "R"));
  EXPECT_NE(station.Question.find("refs/vq7.sqlite\r\nsettings/"), std::string::npos) << station.Question;
  EXPECT_NE(station.Report.find("Restore operation completed successfully."), std::string::npos) << station.Report;
  EXPECT_NE(station.Report.find("refs/vq7.sqlite"), std::string::npos) << station.Report;
  // A damaged file is the server's refusal, raised to the command.
  std::ofstream(copy, std::ios::trunc) << "not an archive";
  try {
    BackupExecuteDialog(station, model, "R");
    ADD_FAILURE() << "restored a damaged file";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.InnerCode, 5164) << e.Message();
  }
  // The server keeps no log database: the report says so.
  BackupServerOperation(station, 0, 2 | 8, "Backup / Restore Settings");
  EXPECT_NE(station.Report.find("Not archived, the server keeps nothing of: Log DB"), std::string::npos)
      << station.Report;
}

}  // namespace
}  // namespace vq::shelltest
