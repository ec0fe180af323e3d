#include "print_viewer/viewbills.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <pugixml.hpp>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "ui/qtext.h"

namespace vq {

namespace {

// The names of the rows of "select name from <table> where sifr = <ident>";
// nothing without rows.
std::optional<std::string> NamesOf(const char* table, int32_t ident) {
  // Only integers go into the statement.
  const TSQLRows rows =
      SQLQuery(std::string("select name from ") + table + " where sifr = " + std::to_string(ident), kViewerSQLTimeOut);
  if (rows.Rows.empty()) return std::nullopt;
  const int32_t name = rows.Column("name");
  std::string names;
  for (const auto& row : rows.Rows) {
    const std::string& text = row[size_t(name)];
    if (text.empty()) continue;
    names += (names.empty() ? "" : "; ") + text;
  }
  return names;
}

}  // namespace

int32_t TSQLRows::Column(const std::string& name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i], name)) return int32_t(i);
  throw Exception("Field '" + name + "' not found");
}

TSQLRows SQLQuery(const std::string& text, int32_t timeOut) {
  TSQLRows rows = SQLQueryHook(text, "0", timeOut);
  for (auto& row : rows.Rows) row.resize(rows.Columns.size());
  return rows;
}

std::string BillTextFromXml(const std::string& data, int32_t width) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) throw Exception(std::string("XML: ") + parsed.description());
  const pugi::xml_node unfiscal = doc.child("PRINTUNFISCAL").child("Unfiscal");
  if (!unfiscal || !unfiscal.first_child()) return {};
  TOutBufferList pages;
  for (const pugi::xml_node line : unfiscal.children()) {
    if (line.type() != pugi::node_element) continue;
    auto page = std::make_unique<TOutBuffer>(width, 1);
    page->PutText(0, 0, line.attribute("Text").value());
    pages.Add(std::move(page));
  }
  return pages.GetText();
}

void GetUserAndRole(int32_t employee, int32_t role, std::string& user, std::string& roleText) {
  user = NamesOf("employees", employee).value_or("[Unknown]");
  roleText = NamesOf("roles", role).value_or("[Unknown]");
}

void ShowBill(const std::string& data, TPDReport& report) {
  if (data.empty()) return;
  const std::string text = BillTextFromXml(data, report.Printer()->Width);
  if (!text.empty()) PreviewText(report, text);
}

void TViewBillsModel::FillBills(const TSQLRows& bills) {
  rows_.clear();
  billTexts_.clear();
  Selected = -1;
  if (bills.Rows.empty()) return;
  const size_t time = size_t(bills.Column("printedtime")), user = size_t(bills.Column("operator")),
               role = size_t(bills.Column("operatorrole")), data = size_t(bills.Column("data"));
  for (const auto& bill : bills.Rows) {
    auto cell = [&bill](size_t column) { return column < bill.size() ? bill[column] : std::string(); };
    TRow row;
    row.Time = cell(time);
    int32_t employee = 0, roleIdent = 0;
    TryStrToInt(cell(user), employee);
    TryStrToInt(cell(role), roleIdent);
    GetUserAndRole(employee, roleIdent, row.User, row.Role);
    rows_.push_back(row);
    billTexts_.push_back(cell(data));
  }
  Selected = 0;
}

void TViewBillsModel::ViewBill() {
  if (CanViewBill()) ShowBill(billTexts_[size_t(Selected)], report_);
}

void ShowViewBillsWindow(TViewBillsModel* model) {
  QDialog window;
  window.setObjectName("TfmViewBills");
  window.setWindowTitle(Tr("View bills"));
  auto* layout = new QVBoxLayout(&window);
  auto* list = new QTreeWidget(&window);
  list->setObjectName("lvBills");
  list->setRootIsDecorated(false);
  list->setHeaderLabels({Tr("Date/time"), Tr("User"), Tr("Role")});
  for (const TViewBillsModel::TRow& row : model->Rows())
    list->addTopLevelItem(new QTreeWidgetItem(
        {QString::fromStdString(row.Time), QString::fromStdString(row.User), QString::fromStdString(row.Role)}));
  layout->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  auto* view = new QPushButton(Tr("View bill"), &window);
  auto* close = new QPushButton(Tr("Close"), &window);
  buttons->addStretch(1);
  buttons->addWidget(view);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  if (model->CanViewBill()) {
    list->setCurrentItem(list->topLevelItem(model->Selected));
    list->setFocus();
  }
  view->setEnabled(model->CanViewBill());
  QObject::connect(list, &QTreeWidget::currentItemChanged, &window, [=] {
    model->Selected = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    view->setEnabled(model->CanViewBill());
  });
  // A bill that cannot be shown is said so; the list stays open.
  auto viewBill = [model] {
    try {
      model->ViewBill();
    } catch (const std::exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
    }
  };
  QObject::connect(view, &QPushButton::clicked, &window, viewBill);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, &window, viewBill);
  QObject::connect(close, &QPushButton::clicked, &window, &QDialog::reject);
  window.resize(520, 320);
  window.exec();
}

void ViewBills(const TSQLRows& bills, TPDReport& report) {
  TViewBillsModel model(report);
  model.FillBills(bills);
  ProgramDialogs().RunModal(&ShowViewBillsWindow, &model);
}

}  // namespace vq
