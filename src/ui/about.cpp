#include "ui/about.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtGlobal>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "rtl/varrec.h"

namespace vq {

namespace {

struct TRowDef {
  int Level;
  bool Category;
  const char* Caption;
};

constexpr TRowDef kRows[] = {
    {0, true, "Versions"},          {1, true, "Modules"},      {2, false, "Manager Station"},
    {2, false, "Reference Server"}, {2, false, "Cube engine"}, {2, false, "Cube engine of the server"},
    {2, false, "Network kernel"},   {2, false, "Qt"},          {1, true, "Databases"},
    {2, false, "References DB"},    {2, false, "Checks DB"},   {2, false, "Dealer Presets DB"},
    {1, true, "Work Modules"},      {0, true, "Settings"},     {1, false, "Station Name"},
    {1, false, "Current Server"},   {1, false, "INI File"},
};

TAboutRow* FindValueRow(std::vector<TAboutRow>& rows, const char* caption) {
  const std::string translated = Translate(caption);
  for (auto& r : rows)
    if (!r.Category && r.Caption == translated) return &r;
  return nullptr;
}

void SetValue(std::vector<TAboutRow>& rows, const char* caption, const std::string& value) {
  if (TAboutRow* r = FindValueRow(rows, caption)) r->Value = value;
}

std::string ElementText(const TArrayOfConst& results, size_t index) {
  return index < results.size() ? RPCArgToStr(results[index]) : "N/A";
}

// The file name of a path written with either kind of separator.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddWorkModules(std::vector<TAboutRow>& rows, const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  const std::string category = Translate("Work Modules");
  auto at =
      std::find_if(rows.begin(), rows.end(), [&](const TAboutRow& r) { return r.Category && r.Caption == category; });
  if (at == rows.end()) return;
  ++at;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    at = rows.insert(at, TAboutRow{2, false, FileNameOf(lines[i]), lines[i + 1]});
    ++at;
  }
}

}  // namespace

std::vector<TAboutRow> AboutTemplateRows() {
  std::vector<TAboutRow> rows;
  for (const auto& d : kRows) rows.push_back({d.Level, d.Category, Translate(d.Caption), ""});
  return rows;
}

void FillAboutRows(std::vector<TAboutRow>& rows, const TAboutContext& context) {
  SetValue(rows, "Manager Station", context.ProgramVersion);
  int32_t number = 0;
  std::string description;
  NetKernDescription(number, description);
  // What this program itself runs on: its own kernel, the cube engine when
  // it is loaded, and the window library.
  SetValue(rows, "Network kernel", description.substr(0, 255));
  SetValue(rows, "Cube engine",
           context.CubeLibraryLoaded ? context.CubeLibraryVersion.substr(0, 40) : Translate("Not loaded"));
  SetValue(rows, "Qt", qVersion());
  if (!context.ConnectionLost) {
    TRPCResults results;
    RPCExecChecked(context.Server, "RPCGetManVersions", {}, results, kManVersionsTimeout);
    SetValue(rows, "Cube engine of the server", ElementText(results, 5));
    SetValue(rows, "Reference Server", ElementText(results, 0));
    SetValue(rows, "References DB", ElementText(results, 1));
    SetValue(rows, "Checks DB", ElementText(results, 2));
    SetValue(rows, "Dealer Presets DB", ElementText(results, 3));
    if (results.size() > 4) AddWorkModules(rows, RPCArgToStr(results[4]));
  }
  SetValue(rows, "Station Name", context.StationName);
  SetValue(rows, "Current Server", context.Server);
  SetValue(rows, "INI File", context.IniFile);
}

std::string AboutRowsText(const std::vector<TAboutRow>& rows) {
  std::string text;
  for (const auto& r : rows) text += r.Category ? r.Caption + "\r\n" : "\t" + r.Caption + ": " + r.Value + "\r\n";
  return text;
}

TfmAbout::TfmAbout(const TAboutContext& context, QWidget* parent) : TvqUnicodeForm(parent) {
  setObjectName("fmAbout");
  rows_ = AboutTemplateRows();
  FillAboutRows(rows_, context);
  SetCaption(Translate("About  Tessary 7"));

  auto* caption = new QLabel(QString::fromStdString(Translate("Manager Station")), this);
  caption->setObjectName("lblCaption");
  QFont big = caption->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  caption->setFont(big);
  auto* product = new QLabel(QString("Tessary 7  %1").arg(QString::fromStdString(context.ProgramVersion)), this);
  auto* web = new QLabel(this);
  web->setObjectName("lblWebAddress");
  const QString address = QString::fromStdString(context.WebAddress).toHtmlEscaped();
  web->setText(QString("<a href=\"%1\">%1</a>").arg(address));
  web->setTextFormat(Qt::RichText);
  web->setTextInteractionFlags(Qt::TextBrowserInteraction);
  web->setOpenExternalLinks(true);
  auto* legal = new QLabel(QString::fromStdString(Translate("Back-office station of the restaurant system.")), this);

  grid_ = new QTreeWidget(this);
  grid_->setObjectName("vgInfo");
  grid_->setColumnCount(2);
  grid_->setHeaderHidden(true);
  grid_->setRootIsDecorated(true);
  std::vector<QTreeWidgetItem*> parents;
  for (const auto& r : rows_) {
    parents.resize(r.Level);
    auto* item = r.Level == 0 ? new QTreeWidgetItem(grid_) : new QTreeWidgetItem(parents.back());
    item->setText(0, QString::fromStdString(r.Caption));
    if (r.Category) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
      item->setFirstColumnSpanned(false);
    } else {
      item->setText(1, QString::fromStdString(r.Value));
    }
    parents.push_back(item);
  }
  grid_->expandAll();
  grid_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

  auto* copy = new QAction(QString::fromStdString(Translate("Copy To Clipboard")), this);
  copy->setObjectName("aCopy2Clibrd");
  connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid_->addAction(copy);

  auto* close = new QPushButton(QString::fromStdString(Translate("&Close")), this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(product);
  layout->addWidget(web);
  layout->addWidget(legal);
  layout->addWidget(grid_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  resize(520, 480);
}

void TfmAbout::CopyToClipboard() const {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(AboutRowsText(rows_)));
}

}  // namespace vq
