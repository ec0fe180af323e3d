#include "olap/report/pivotwindow.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

#include "olap/cube/cubedata.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/olapreport.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

constexpr int kIndent = 3;

struct TPlacedDim {
  int32_t Position;
  std::string Name;
};

// The dimensions of an axis in pivot order, to the drill-down depth.
std::vector<std::string> AxisDims(ICubeStruct& structure, tdDimAxis axis, int32_t drill) {
  std::vector<TPlacedDim> placed;
  IPtr<ICubeDims> dims = structure.GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (dim->GetDimAxis() == axis) placed.push_back({dim->GetPosition(), dim->GetFieldName()});
  }
  std::stable_sort(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.Position < b.Position; });
  if (drill >= 0 && size_t(drill) < placed.size()) placed.resize(size_t(drill));
  std::vector<std::string> names;
  for (const TPlacedDim& p : placed) names.push_back(p.Name);
  return names;
}

void AddRows(TCubeNode& node, const std::vector<std::string>& down, std::map<std::string, std::string> members,
             int columns, int facts, const TMemberCaption& caption, TPivotView& view) {
  TPivotView::TRow row;
  row.Level = node.Level();
  if (row.Level > 0 && size_t(row.Level) <= down.size()) {
    const std::string& dim = down[size_t(row.Level - 1)];
    members[dim] = node.Key;
    row.Caption = std::string(size_t(kIndent * (row.Level - 1)), ' ') + caption(dim, node.Key);
  } else {
    row.Caption = node.Caption;
  }
  row.Members = members;
  for (int c = 0; c < columns; ++c) {
    TCubeCol* col = c < node.ColCount() ? node.OwnCol(c) : nullptr;
    for (int f = 0; f < facts; ++f)
      row.Cells.push_back(col != nullptr && f < col->FactValues().Count() ? col->FactValues().Strings(f) : "");
  }
  view.Rows.push_back(std::move(row));
  for (int i = 0; i < node.ChildCount(); ++i) AddRows(*node.Child(i), down, members, columns, facts, caption, view);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

IOlapReportEvents* EventsOf(int32_t handle) { return dynamic_cast<IOlapReportEvents*>(CubeWindowEvents(handle)); }

}  // namespace

TPivotView BuildPivotView(tdCubeData& tree, ICubeStruct& structure, const TMemberCaption& caption) {
  TPivotView view;
  const std::vector<std::string> down = AxisDims(structure, daVertDim, structure.GetvDrillDown());
  const std::vector<std::string> across = AxisDims(structure, daHorDim, structure.GethDrillDown());
  std::vector<std::string> facts;
  IPtr<ICubeFacts> list = structure.GetFacts();
  for (int32_t i = 0; i < list->Count(); ++i) {
    IPtr<ICubeFact> fact = list->GetFact(i);
    if (!fact->GetVisible()) continue;
    const std::string shown = fact->GetCaption();
    facts.push_back(shown.empty() ? std::string(fact->GetFieldName()) : shown);
  }
  const int columns = std::max<int>(tree.ColCount, 1);
  TCubeNode& root = tree.Root();
  for (int c = 0; c < columns; ++c) {
    std::map<std::string, std::string> members;
    std::string heading;
    TCubeCol* col = c < root.ColCount() ? root.OwnCol(c) : nullptr;
    for (int h = 0; col != nullptr && h < col->Headers().Count(); ++h) {
      const std::string key = col->Headers().Strings(h);
      if (size_t(h) < across.size()) {
        members[across[size_t(h)]] = key;
        heading += (heading.empty() ? "" : " / ") + caption(across[size_t(h)], key);
      } else {
        heading += (heading.empty() ? "" : " / ") + key;
      }
    }
    for (const std::string& fact : facts) {
      view.Headers.push_back(heading.empty() ? fact : heading + " / " + fact);
      view.ColumnMembers.push_back(members);
    }
  }
  AddRows(root, down, {}, columns, int(facts.size()), caption, view);
  // The grand total closes the table.
  if (!view.Rows.empty()) std::rotate(view.Rows.begin(), view.Rows.begin() + 1, view.Rows.end());
  return view;
}

std::string PivotViewHtml(const TPivotView& view, const std::string& title) {
  std::string html =
      "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n<TITLE>" +
      Escaped(title) + "</TITLE>\n</HEAD>\n<BODY>\n<TABLE border=1>\n<TR><TH></TH>";
  for (const std::string& h : view.Headers) html += "<TH>" + Escaped(h) + "</TH>";
  html += "</TR>\n";
  for (const TPivotView::TRow& row : view.Rows) {
    html += "<TR><TD>" + Escaped(row.Caption) + "</TD>";
    for (const std::string& cell : row.Cells) html += "<TD align=right>" + Escaped(cell) + "</TD>";
    html += "</TR>\n";
  }
  return html + "</TABLE>\n</BODY>\n</HTML>\n";
}

void ShowCubeWindow(int32_t handle, bool modal) {
  IOlapReportEvents* events = EventsOf(handle);
  if (events != nullptr) events->FormCreate();
  const auto* callbacks = static_cast<const TOlapReportCallbacks*>(CubeWindowCallbacks(handle));
  TMemberCaption caption = [callbacks](const std::string& dim, const std::string& key) {
    if (callbacks == nullptr || callbacks->GetMemberCaptionCallback == nullptr) return key;
    char buffer[1024] = {};
    callbacks->GetMemberCaptionCallback(callbacks->Self, dim.c_str(), key.c_str(), buffer, sizeof buffer);
    return std::string(buffer);
  };
  tdCubeData tree;
  TMemoryStream stream;
  StringToStream(stream, CubeWindowTree(handle));
  stream.SetPosition(0);
  tree.LoadFromStream(stream);
  auto view = std::make_shared<TPivotView>(BuildPivotView(tree, *CubeWindowStructure(handle), caption));

  auto* dialog = new QDialog();
  dialog->setObjectName("CubeWindow");
  const std::u16string title = CubeWindowCaption(handle);
  dialog->setWindowTitle(QString::fromStdU16String(title));
  dialog->resize(800, 500);
  auto* layout = new QVBoxLayout(dialog);
  auto* table = new QTableWidget(int(view->Rows.size()), int(view->Headers.size()) + 1, dialog);
  table->setObjectName("PivotTable");
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  QStringList headers{""};
  for (const std::string& h : view->Headers) headers << QString::fromStdString(h);
  table->setHorizontalHeaderLabels(headers);
  for (int r = 0; r < int(view->Rows.size()); ++r) {
    const TPivotView::TRow& row = view->Rows[size_t(r)];
    table->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.Caption)));
    for (int c = 0; c < int(row.Cells.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(row.Cells[size_t(c)]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(r, c + 1, item);
    }
  }
  table->resizeColumnsToContents();
  layout->addWidget(table);
  // A figure's members reach the report's drill-down through _GetDimValue.
  QObject::connect(table, &QTableWidget::cellDoubleClicked, dialog, [handle, view, events](int r, int c) {
    if (c < 1 || !CubeExists(handle) || events == nullptr) return;
    std::map<std::string, std::string> members = view->Rows[size_t(r)].Members;
    for (const auto& [dim, key] : view->ColumnMembers[size_t(c - 1)]) members[dim] = key;
    SetCubeWindowSelection(handle, members);
    events->FactValueDblClick();
  });
  auto* buttons = new QHBoxLayout();
  auto* exportButton = new QPushButton(QObject::tr("Export to HTML"), dialog);
  exportButton->setObjectName("ExportHtml");
  buttons->addWidget(exportButton);
  QObject::connect(exportButton, &QPushButton::clicked, dialog, [dialog, view, callbacks, title] {
    const QString name = QFileDialog::getSaveFileName(dialog, QString(), QString(), "*.html");
    if (name.isEmpty()) return;
    std::ofstream(name.toStdString(), std::ios::binary)
        << PivotViewHtml(*view, QString::fromStdU16String(title).toStdString());
    if (callbacks != nullptr && callbacks->ExportDoneCallback != nullptr)
      callbacks->ExportDoneCallback(callbacks->Self, name.toStdString().c_str());
  });
  buttons->addStretch();
  for (const TCubeWindowButton& b : CubeWindowButtons(handle)) {
    auto* button = new QPushButton(QString::fromStdString(b.Caption), dialog);
    button->setObjectName(QString("CubeButton%1").arg(b.Id));
    button->setToolTip(QString::fromStdString(b.Hint));
    buttons->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, handle, b] {
      if (b.Click != nullptr) b.Click(b.Data, b.Id);
      if (CubeExists(handle) && CubeWindowHidden(handle)) dialog->close();
    });
  }
  layout->addLayout(buttons);
  // Closing the window ends the report that owns the cube.
  QObject::connect(dialog, &QDialog::finished, dialog, [handle, events] {
    if (CubeExists(handle) && events != nullptr) events->FormDestroy();
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (modal) {
    dialog->exec();
  } else {
    dialog->show();
  }
}

void InstallCubeWindow() { CubeWindowHook.Set(&ShowCubeWindow); }

}  // namespace vq
