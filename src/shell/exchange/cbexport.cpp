#include "shell/exchange/cbexport.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "refedit/wait/waitservices.h"
#include "refs/sync/refremote.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kCBExportTimeout = 300000;
constexpr const char* kSection = "CBEXPORT";

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

void WriteFileBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw Exception("Cannot create file \"" + file + "\"");
}

std::string IsoDate(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

TDateTime ParseIsoDate(const std::string& text, TDateTime fallback) {
  int y = 0, m = 0, d = 0;
  TDateTime result{0};
  if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && TryEncodeDate(y, m, d, result)) return result;
  return fallback;
}

QDate ToQDate(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return QDate(y, m, day);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

std::string Vq7String(const std::string& bytes) { return Le(uint32_t(bytes.size()), 4) + bytes; }

std::string SalesDataFileBytes(const std::string& first, const std::string& second, int32_t grouping) {
  return Vq7String(first) + Vq7String(second) + Le(uint32_t(grouping) & 0xFFFF, 2) + Le(0, 2);
}

std::string BookFileBytes(const std::string& first, const std::string& second) {
  return Vq7String(first) + Vq7String(second);
}

TCBExportParams ReadCBExportParams(const std::string& iniFile, const std::string& programFolder, TDateTime today) {
  TMemIniFile ini(iniFile);
  TCBExportParams p;
  p.Start = p.Stop = ParseIsoDate(ini.ReadString(kSection, "LDate", ""), today);
  p.Folder = ini.ReadString(kSection, "Path", (std::filesystem::path(programFolder) / "CBExport").string());
  p.Grouping = ini.ReadInteger(kSection, "Grouping", 0);
  return p;
}

void WriteCBExportParams(const std::string& iniFile, const TCBExportParams& params) {
  TMemIniFile ini(iniFile);
  ini.WriteString(kSection, "LDate", IsoDate(params.Stop));
  ini.WriteString(kSection, "Path", params.Folder);
  ini.WriteInteger(kSection, "Grouping", params.Grouping);
  ini.UpdateFile();
}

std::pair<std::string, std::string> CallCBExport(const std::string& function, const std::vector<double>& dates,
                                                 const std::vector<int32_t>& integers) {
  TArrayOfConst args;
  TRPCResults results;
  for (double d : dates) args.emplace_back(d);
  for (int32_t i : integers) args.emplace_back(i);
  if (!RPCExecVarRec(RefServerName, function, args, results, kCBExportTimeout)) throw EReferentException(RefServerName);
  return {GetConstArgStr(results, 0, ""), GetConstArgStr(results, 1, "")};
}

void RunCBExport(const TCBExportParams& params) {
  const std::filesystem::path folder(params.Folder);
  const auto sales =
      CBExportCallHook("RPCRefGetSalesData", {params.Start.Value(), params.Stop.Value()}, {params.Grouping, 0});
  WriteFileBytes((folder / "SalesData.vq7").string(), SalesDataFileBytes(sales.first, sales.second, params.Grouping));
  for (const std::string& book : kCBExportBooks) {
    const auto answer = CBExportCallHook("RPCRefGet" + book, {}, {});
    WriteFileBytes((folder / (book + ".vq7")).string(), BookFileBytes(answer.first, answer.second));
  }
}

TfmCBExParams::TfmCBExParams(const std::string& iniFile, const std::string& programFolder, QWidget* parent)
    : QDialog(parent), iniFile_(iniFile) {
  setObjectName("TfmCBExParams");
  setWindowTitle(TranslateToWide("Cellarby Export Parameters"));
  auto* form = new QFormLayout;
  start_ = new QDateEdit(this);
  stop_ = new QDateEdit(this);
  for (QDateEdit* e : {start_, stop_}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat("yyyy-MM-dd");
  }
  grouping_ = new QComboBox(this);
  for (const char* g : {"By void", "By currency", "By payment type"}) grouping_->addItem(TranslateToWide(g));
  folder_ = new QLineEdit(this);
  form->addRow(TranslateToWide("Start date"), start_);
  form->addRow(TranslateToWide("Stop date"), stop_);
  form->addRow(TranslateToWide("Grouping"), grouping_);
  form->addRow(TranslateToWide("Export folder"), folder_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    try {
      accept();
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(folder_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  const TCBExportParams p = ReadCBExportParams(iniFile_, programFolder, Date());
  SetDates(p.Start, p.Stop);
  SetGrouping(p.Grouping);
  SetFolder(p.Folder);
  UpdateOk();
}

TCBExportParams TfmCBExParams::Params() const {
  TCBExportParams p;
  p.Start = FromQDate(start_->date());
  p.Stop = FromQDate(stop_->date());
  p.Grouping = grouping_->currentIndex();
  p.Folder = folder_->text().toStdString();
  return p;
}

void TfmCBExParams::SetFolder(const std::string& folder) {
  folder_->setText(QString::fromStdString(folder));
  UpdateOk();  // the same text may name a folder made since
}

void TfmCBExParams::SetDates(TDateTime start, TDateTime stop) {
  start_->setDate(ToQDate(start));
  stop_->setDate(ToQDate(stop));
}

void TfmCBExParams::SetGrouping(int32_t grouping) {
  grouping_->setCurrentIndex(grouping >= 0 && grouping < grouping_->count() ? grouping : 0);
}

bool TfmCBExParams::OkEnabled() const {
  std::error_code ec;
  const std::string folder = folder_->text().toStdString();
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

void TfmCBExParams::UpdateOk() { ok_->setEnabled(OkEnabled()); }

void TfmCBExParams::accept() {
  if (!OkEnabled()) return;
  TCBExportParams task = Params();
  const std::string kept = task.Folder;
  if (!task.Folder.empty() && task.Folder.back() != '/') task.Folder += '/';
  // The dialog ends with OK whatever the export's outcome.
  ScopeExit close([this] { QDialog::accept(); });
  RunWithWaitWindow([&task] { RunCBExport(task); }, Translate("Exporting data ..."), {});
  task.Folder = kept;
  WriteCBExportParams(iniFile_, task);
}

}  // namespace vq
