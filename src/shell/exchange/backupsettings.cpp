#include "shell/exchange/backupsettings.h"

#include <filesystem>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "kernel/programcontext.h"
#include "refedit/wait/waitservices.h"
#include "refload/dbsyncboot.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "shell/frame/managerini.h"
#include "ui/dialogs.h"
#include "ui/propstore.h"

namespace vq {

namespace {

constexpr TBackupItemRow kRows[] = {
    {"Events Log File", 1, true},
    {"Log DB", 2, false},
    {"Checks DB", 4, false},
    {"References DB", 8, true},
    {"References Server INI Settings", 16, true},
    {"References Server Language Files", 32, false},
};

constexpr int kReferenceServerKind = 1;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

class TBackupStation final : public IBackupStation {
 public:
  explicit TBackupStation(QWidget* owner) : owner_(owner) {}
  std::string ChooseBackupFile(const std::string& title, const std::string& filter, const std::string& start) override {
    TFileChoice choice;
    choice.Caption = title;
    choice.Filter = filter;
    choice.Start = start;
    choice.DontResolveSymlinks = true;
    return ProgramDialogs().ChooseFile(choice);
  }
  void Upload(const std::string& file, const std::string& destination) override {
    RunWithWaitWindow([&] { SendFileToServer(RefServerName, file, destination); }, "", {});
  }
  void Download(const std::string& source, const std::string& file) override {
    RunWithWaitWindow([&] { ReceiveFileFromServer(RefServerName, source, file); }, "", {});
  }
  void ReloadRestored() override {
    RunWithWaitWindow([] { ReloadReferencesFromServerBackup(); }, "", {});
  }
  std::string CopyFolder() override {
    const std::filesystem::path folder = std::filesystem::path(StoreBaseFolder()) / "backup";
    // The copy holds the server's settings and users: for this user only.
    if (std::filesystem::create_directories(folder))
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return folder.string();
  }
  TBackupAnswer Call(uint8_t type, uint8_t items, const std::string& path) override {
    TBackupAnswer answer;
    RunWithWaitWindow(
        [&] {
          TRPCResults results;
          const bool ok = RPCExecVarRec(RefServerName, kRefBackupRestoreFunction,
                                        {TVarRec(int32_t(type)), TVarRec(int32_t(items)), TVarRec(path)}, results,
                                        kBackupRestoreTimeout);
          if (ok && !results.empty()) answer.Text = VarRecToStr(results[0]);
          if (ok && results.size() > 1) answer.Unarchived = static_cast<uint8_t>(VarRecInt64Value(results[1]) & 0xFF);
          if (!ok) throw EReferentException(RefServerName);
        },
        "", {});
    return answer;
  }
  void ShowReport(const std::string& caption, const std::string& text) override {
    ProgramDialogs().ShowMessage(TMessageKind::Information, caption, text);
  }
  bool Confirm(const std::string& caption, const std::string& question) override {
    TChoice choice;
    choice.Caption = caption;
    choice.Question = question;
    choice.Buttons = {Translate("&Yes"), Translate("&No")};
    choice.Default = 1;
    choice.Cancel = 1;
    return ProgramDialogs().AskChoice(choice) == 0;
  }
  bool ServerRunsHere() override { return IsStationRunning(kReferenceServerKind, RefServerName); }
  void OpenFolder(const std::string& folder) override {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
  }
  void ShowError(std::exception_ptr error) override { ShowErrorMessage(owner_, error, "", false); }

 private:
  QWidget* owner_;
};

}  // namespace

std::span<const TBackupItemRow> BackupItemRows() { return kRows; }

TBackupSettingsModel::TBackupSettingsModel() {
  for (const TBackupItemRow& row : kRows) ticked_.push_back(row.TickedAtStart);
}

void TBackupSettingsModel::SetProcessType(uint8_t type) { type_ = type == 1 ? 1 : 0; }

uint8_t TBackupSettingsModel::ItemsByte() const {
  uint8_t items = 0;
  for (std::size_t i = 0; i < ticked_.size(); ++i)
    if (ticked_[i]) items |= kRows[i].Bit;
  return items;
}

std::string BackupUploadName(const std::string& localFile) {
  return "%DB%\\backup" + std::filesystem::path(localFile).extension().string();
}

std::string BackupCopyFile(const std::string& copyFolder) {
  return (std::filesystem::path(copyFolder) / "backup.VQ7BAK").string();
}

std::string BackupReport(uint8_t type, const std::string& answer, const std::string& copy, uint8_t unarchived) {
  const std::vector<std::string> lines = SplitLines(answer);
  const bool backup = type == 0;
  std::string text =
      Translate(backup ? "Backup operation completed successfully." : "Restore operation completed successfully.");
  text += "\r\n\r\n";
  text += Translate(backup ? "Archived files are listed below:" : "Restored files are listed below:");
  text += "\r\n\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\r\n";
  text += "\r\n";
  const std::string where = lines.empty() ? std::string() : lines[0];
  const TVarRec location(where);
  text += Format(Translate(backup ? "Backup file location: %s" : "Restored files location: %s"),
                 std::span<const TVarRec>(&location, 1));
  if (!copy.empty()) {
    const TVarRec kept(copy);
    text += "\r\n" + Format(Translate("Its copy on this computer: %s"), std::span<const TVarRec>(&kept, 1));
  }
  std::string none;
  for (const TBackupItemRow& row : kRows)
    if (unarchived & row.Bit) none += (none.empty() ? "" : ", ") + Translate(row.Caption);
  if (!none.empty()) {
    const TVarRec rows(none);
    text += "\r\n\r\n" +
            Format(Translate("Not archived, the server keeps nothing of: %s"), std::span<const TVarRec>(&rows, 1));
  }
  return text;
}

std::string BackupRestoreQuestion(const std::string& file, const std::string& preview) {
  const std::vector<std::string> lines = SplitLines(preview);
  const TVarRec chosen(file);
  std::string text = Format(Translate("Restoring the backup file \"%s\" replaces on the server:"),
                            std::span<const TVarRec>(&chosen, 1));
  text += "\r\n\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\r\n";
  text += "\r\n";
  text += Translate("What was saved on the server since the backup was made is lost. Restore it now?");
  return text;
}

std::string BackupRevealFolder(const std::string& location) {
  namespace fs = std::filesystem;
  if (location.empty()) return {};
  const fs::path path(location);
  std::error_code ec;
  if (!path.is_absolute() || !fs::exists(path, ec)) return {};
  if (fs::is_directory(path, ec)) return path.lexically_normal().string();
  return path.parent_path().lexically_normal().string();
}

void BackupServerOperation(IBackupStation& station, uint8_t type, uint8_t items, const std::string& caption) {
  const TBackupAnswer answer = station.Call(type, items, kServerBackupPath);
  std::string copy;
  if (type == kBackupProcess) {
    copy = BackupCopyFile(station.CopyFolder());
    station.Download(kServerBackupPath, copy);
  } else if (type == kRestoreProcess) {
    station.ReloadRestored();
  }
  station.ShowReport(caption, BackupReport(type, answer.Text, copy, answer.Unarchived));
  if (!station.ServerRunsHere()) return;
  const std::vector<std::string> lines = SplitLines(answer.Text);
  const std::string folder = BackupRevealFolder(lines.empty() ? std::string() : lines[0]);
  if (!folder.empty()) station.OpenFolder(folder);
}

bool BackupExecuteDialog(IBackupStation& station, TBackupSettingsModel& model, const std::string& caption) {
  if (model.ProcessType() != 1) return false;
  // Where this station keeps its backups' copies: the last one is offered.
  const std::string copy = BackupCopyFile(station.CopyFolder());
  std::error_code ec;
  const std::string start =
      std::filesystem::exists(copy, ec) ? copy : std::filesystem::path(copy).parent_path().string();
  const std::string file = station.ChooseBackupFile(Translate("Select backup file..."),
                                                    Translate("Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK"), start);
  if (file.empty()) return false;
  model.FileName = file;
  station.Upload(file, BackupUploadName(file));
  // Nothing is replaced before the user has read what will be.
  const std::string preview = station.Call(kRestorePreview, 0, kServerBackupPath).Text;
  if (!station.Confirm(caption, BackupRestoreQuestion(file, preview))) return false;
  BackupServerOperation(station, kRestoreProcess, 0, caption);
  return false;
}

TfmBackupSettings::TfmBackupSettings(IBackupStation& station, QWidget* parent) : QDialog(parent), station_(station) {
  setObjectName("TfmBackupSettings");
  setWindowTitle(TranslateToWide("Backup / Restore Settings"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTreeWidget(this);
  grid_->setColumnCount(2);
  grid_->setHeaderHidden(true);
  grid_->setRootIsDecorated(false);
  auto* main = new QTreeWidgetItem(grid_, {TranslateToWide("Main Settings")});
  auto* typeRow = new QTreeWidgetItem(main, {TranslateToWide("Process Type")});
  auto* fileRow = new QTreeWidgetItem(main, {TranslateToWide("File Name")});
  auto* items = new QTreeWidgetItem(grid_, {TranslateToWide("Process Items")});
  for (const TBackupItemRow& row : kRows) {
    auto* item = new QTreeWidgetItem(items, {TranslateToWide(row.Caption)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
  type_ = new QComboBox(grid_);
  type_->addItem(TranslateToWide("Backup"), 0);
  type_->addItem(TranslateToWide("Restore"), 1);
  grid_->setItemWidget(typeRow, 1, type_);
  auto* file = new QLineEdit(grid_);
  file->setReadOnly(true);
  QAction* ellipsis = file->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QLineEdit::TrailingPosition);
  connect(ellipsis, &QAction::triggered, this, [this] {
    ReadGrid();
    BackupExecuteDialog(station_, model_, windowTitle().toStdString());
    ShowModel();
  });
  grid_->setItemWidget(fileRow, 1, file);
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.SetProcessType(static_cast<uint8_t>(type_->itemData(index).toInt() & 0xFF));
    ShowModel();
  });
  grid_->expandAll();
  grid_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(grid_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(TranslateToWide("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(TranslateToWide("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmBackupSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(360, 260);
  ShowModel();
}

QTreeWidgetItem* TfmBackupSettings::Row(const std::string& caption) const {
  const QString text = TranslateToWide(caption);
  for (QTreeWidgetItemIterator it(grid_); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

void TfmBackupSettings::SetProcessType(uint8_t type) {
  model_.SetProcessType(type);
  ShowModel();
}

void TfmBackupSettings::ShowModel() {
  {
    const QSignalBlocker block(type_);
    type_->setCurrentIndex(model_.ProcessType());
  }
  Row("Main Settings")->setHidden(!model_.MainSettingsVisible());
  Row("File Name")->setHidden(!model_.FileNameVisible());
  Row("Process Items")->setHidden(!model_.ProcessItemsVisible());
  if (auto* file = qobject_cast<QLineEdit*>(grid_->itemWidget(Row("File Name"), 1)))
    file->setText(QString::fromStdString(model_.FileName));
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    Row(kRows[i].Caption)->setCheckState(1, model_.Ticked(i) ? Qt::Checked : Qt::Unchecked);
}

void TfmBackupSettings::ReadGrid() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    model_.SetTicked(i, Row(kRows[i].Caption)->checkState(1) == Qt::Checked);
}

void TfmBackupSettings::accept() {
  ReadGrid();
  try {
    BackupServerOperation(station_, model_.ProcessType(), model_.ItemsByte(), windowTitle().toStdString());
  } catch (const Exception&) {
    station_.ShowError(std::current_exception());
    return;
  }
  QDialog::accept();
}

void RunDataBackup(QWidget* owner) {
  std::unique_ptr<IBackupStation> station = MakeBackupStation(owner);
  TfmBackupSettings dialog(*station, owner);
  dialog.SetProcessType(0);
  dialog.exec();
}

void RunDataRestore(QWidget* owner) {
  std::unique_ptr<IBackupStation> station = MakeBackupStation(owner);
  TfmBackupSettings dialog(*station, owner);
  dialog.SetProcessType(1);
  if (BackupExecuteDialog(*station, dialog.Model(), dialog.windowTitle().toStdString())) dialog.exec();
}

std::unique_ptr<IBackupStation> MakeBackupStation(QWidget* owner) { return std::make_unique<TBackupStation>(owner); }

}  // namespace vq
