#include "inspector/xsd/connstring.h"

#include "core/text/localize.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"

namespace vq {

TConnectionPairs ParseConnectionString(const std::string& text) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        parts.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ';' && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  TConnectionPairs pairs;
  for (const std::string& part : parts) {
    if (Trim(part).empty()) continue;
    const size_t eq = part.find('=');
    pairs.emplace_back(Trim(part.substr(0, eq)), eq == std::string::npos ? std::string() : Trim(part.substr(eq + 1)));
  }
  return pairs;
}

std::string JoinConnectionString(const TConnectionPairs& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!text.empty()) text += ';';
    text += key + '=';
    if (value.find_first_of(";\"") == std::string::npos) {
      text += value;
      continue;
    }
    text += '"';
    for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += '"';
  }
  return text;
}

class TConnectionStringDialog : public QDialog {
 public:
  TConnectionStringDialog(QWidget* parent, const std::string& text) : QDialog(parent) {
    setObjectName("TConnectionStringDialog");
    setWindowTitle(QString::fromStdString(Translate("Connection String")));
    table_ = new QTableWidget(this);
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels(
        {QString::fromStdString(Translate("Key")), QString::fromStdString(Translate("Value"))});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    const TConnectionPairs pairs = ParseConnectionString(text);
    table_->setRowCount(int(pairs.size()) + 1);
    for (size_t i = 0; i < pairs.size(); ++i) {
      table_->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(pairs[i].first)));
      table_->setItem(int(i), 1, new QTableWidgetItem(QString::fromStdString(pairs[i].second)));
    }
    // A new pair is typed into the last, empty row; typing there adds the next one.
    connect(table_, &QTableWidget::cellChanged, this, [this](int row, int) {
      if (row == table_->rowCount() - 1) table_->setRowCount(table_->rowCount() + 1);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(460, 300);
  }
  void SetCell(int row, int column, const std::string& text) {
    if (row >= table_->rowCount()) table_->setRowCount(row + 1);
    table_->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
  }
  std::string Text() const {
    TConnectionPairs pairs;
    for (int r = 0; r < table_->rowCount(); ++r) {
      auto cell = [&](int c) { return table_->item(r, c) ? Trim(table_->item(r, c)->text().toStdString()) : ""; };
      if (!cell(0).empty()) pairs.emplace_back(cell(0), cell(1));
    }
    return JoinConnectionString(pairs);
  }

 private:
  QTableWidget* table_ = nullptr;
};

TConnectionStringDialog* NewConnectionStringDialog(QWidget* parent, const std::string& text) {
  return new TConnectionStringDialog(parent, text);
}
QWidget* ConnectionStringDialogWidget(TConnectionStringDialog* dialog) { return dialog; }
void SetConnectionStringCell(TConnectionStringDialog* dialog, int row, int column, const std::string& text) {
  dialog->SetCell(row, column, text);
}
std::string ConnectionStringDialogText(TConnectionStringDialog* dialog) { return dialog->Text(); }

bool ExecConnectionStringDialog(std::string& text) {
  TConnectionStringDialog dialog(nullptr, text);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.Text();
  return true;
}

bool TPropEditADOConnectionString::GetAttribute(int attribute) {
  return attribute == paDialog || TvqStringProperty::GetAttribute(attribute);
}

void TPropEditADOConnectionString::ButtonClick(TEditInfo&) {
  std::string text = GetStrValue();
  Dialogs().RunModal(&ExecConnectionStringDialog, text);  // a cancelled dialog leaves the text as it was
  internalSetValue(text);
  RaisePropertyUnchanged();
}

}  // namespace vq
