// The manager's "Data Backup" and "Data Restore": the dialog that chooses
// what the reference server archives (TfmBackupSettings, with its headless
// model), the upload of a backup file for a restore, the remote call and the
// report of its answer. What touches the outside world (file dialog, upload,
// remote call, message box, file explorer) goes through IBackupStation, which
// tests replace. GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class QComboBox;

namespace vq {

// The path the server resolves; passed unchanged.
inline constexpr const char* kServerBackupPath = "%DB%\\backup.VQ7BAK";
inline constexpr const char* kRefBackupRestoreFunction = "RefBackupRestore";
// Six hours: a backup of a large server takes its time.
inline constexpr int32_t kBackupRestoreTimeout = 21600000;

struct TBackupItemRow {
  const char* Caption;
  uint8_t Bit;
  bool TickedAtStart;
};
// The "Process Items" rows in their order.
std::span<const TBackupItemRow> BackupItemRows();

class TBackupSettingsModel {
 public:
  TBackupSettingsModel();
  // 0 backup, 1 restore: "Process Items" only for 0, "File Name" only for 1.
  void SetProcessType(uint8_t type);
  uint8_t ProcessType() const { return type_; }
  // "Main Settings" stays hidden; the rule shows its rows as the type asks.
  bool MainSettingsVisible() const { return false; }
  bool ProcessItemsVisible() const { return type_ == 0; }
  bool FileNameVisible() const { return type_ == 1; }
  bool Ticked(std::size_t row) const { return ticked_.at(row); }
  void SetTicked(std::size_t row, bool ticked) { ticked_.at(row) = ticked; }
  // The bits of the ticked rows or-ed.
  uint8_t ItemsByte() const;
  std::string FileName;

 private:
  uint8_t type_ = 0;
  std::vector<bool> ticked_;
};

// "%DB%\backup" followed by the local file's own extension (with its dot).
std::string BackupUploadName(const std::string& localFile);
// The report of an answer (its value 0, a text of lines), lines joined by
// CR LF; an answer without lines reports an empty location. A backup's copy
// kept on this station is named last, and the ticked rows of the items the
// server had nothing of after it.
std::string BackupReport(uint8_t type, const std::string& answer, const std::string& copy = {}, uint8_t unarchived = 0);
// The station's copy of its last backup in the copy folder.
std::string BackupCopyFile(const std::string& copyFolder);
// The question before a restore: what the server's answer to the preview
// (its value 0: the location, then the files) names as replaced, from file.
std::string BackupRestoreQuestion(const std::string& file, const std::string& preview);
// The folder to show for the answer's location line: the line itself when it
// is an existing absolute folder, the folder of an existing absolute file,
// else "" (nothing is opened, and no file is ever opened or run).
std::string BackupRevealFolder(const std::string& location);

// The answer of "RefBackupRestore": its value 0, a text of lines, and (a
// backup's value 1) the bits of the ticked items the server had nothing of.
struct TBackupAnswer {
  std::string Text;
  uint8_t Unarchived = 0;
};

class IBackupStation {
 public:
  virtual ~IBackupStation() = default;
  // The chosen file, "" when cancelled; the dialog starts on start (a folder
  // or a file; "" the dialog's own choice).
  virtual std::string ChooseBackupFile(const std::string& title, const std::string& filter,
                                       const std::string& start) = 0;
  virtual void Upload(const std::string& file, const std::string& destination) = 0;
  // The server's file source (a "%DB%" name) into the local file.
  virtual void Download(const std::string& source, const std::string& file) = 0;
  // The folder of this station that keeps the copies of its backups (made
  // owner-only when it is made).
  virtual std::string CopyFolder() = 0;
  // The server restored its database: what this station holds is read again
  // (a DB-sync copy takes the server's new backup and reloads from it).
  virtual void ReloadRestored() = 0;
  // "RefBackupRestore" (type, items, path); raises on failure.
  virtual TBackupAnswer Call(uint8_t type, uint8_t items, const std::string& path) = 0;
  virtual void ShowReport(const std::string& caption, const std::string& text) = 0;
  // A Yes/No question (No the default): true for Yes.
  virtual bool Confirm(const std::string& caption, const std::string& question) = 0;
  // Whether the reference server runs on this machine.
  virtual bool ServerRunsHere() = 0;
  virtual void OpenFolder(const std::string& folder) = 0;
  // The error box of a failed operation.
  virtual void ShowError(std::exception_ptr error) = 0;
};

// The real one: the reference server of the program, the wait window, the
// system dialogs; owner parents the dialogs.
std::unique_ptr<IBackupStation> MakeBackupStation(QWidget* owner);

// The remote call and its report; raises when the call fails. A backup is
// also copied to the station's copy folder, where a restore looks first:
// the station may be far from the server's disk. After a restore the
// station reads what it holds again before the report shows.
void BackupServerOperation(IBackupStation& station, uint8_t type, uint8_t items, const std::string& caption);
// Restore's file dialog, upload, the question naming what the server would
// replace, and the call when it is answered Yes; false: the dialog is not to
// be shown.
bool BackupExecuteDialog(IBackupStation& station, TBackupSettingsModel& model, const std::string& caption);

class TfmBackupSettings : public QDialog {
  Q_OBJECT
 public:
  TfmBackupSettings(IBackupStation& station, QWidget* parent = nullptr);
  TBackupSettingsModel& Model() { return model_; }
  // Sets the type in the model and the grid, with its visibility rule.
  void SetProcessType(uint8_t type);
  // The grid's row of a caption (categories and editor rows); null when none.
  QTreeWidgetItem* Row(const std::string& caption) const;
  // OK: the operation runs; a failure is shown and the dialog stays open.
  void accept() override;

 private:
  void ShowModel();
  void ReadGrid();
  IBackupStation& station_;
  TBackupSettingsModel model_;
  QTreeWidget* grid_ = nullptr;
  QComboBox* type_ = nullptr;
};

// The menu commands.
void RunDataBackup(QWidget* owner);
void RunDataRestore(QWidget* owner);

}  // namespace vq
