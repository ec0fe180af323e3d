#include "olap/filters/filterdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <cmath>

#include "core/text/localize.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/dictfilterform.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/reffilteritems.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

using K = TFilterControlKind;

constexpr int kRowStep = 20;

TFilterControl Control(K kind, int left, int top, const std::string& text = {}) {
  TFilterControl c;
  c.Kind = kind;
  c.Left = left;
  c.Top = top;
  c.Text = text;
  return c;
}

TDateTime DatePart(TDateTime value) { return TDateTime(std::trunc(value.Value())); }
TDateTime TimePart(TDateTime value) { return TDateTime(value.Value() - std::trunc(value.Value())); }

}  // namespace

TFilterDialogModel::TFilterDialogModel(TFilterItems& items, TFilterItems* companion, bool cubeButton)
    : items_(items), companion_(companion), cubeButton_(cubeButton) {}

std::string TFilterDialogModel::Caption() const { return Translate("Report filters"); }

void TFilterDialogModel::LoadHistory(TFilterHistory& history, const std::string& reportName) {
  history_ = &history;
  reportName_ = reportName;
  const std::string stored = history.HistoryStreamFor(reportName);
  if (stored.empty()) return;
  const std::string saved = items_.SaveToString();
  const TFilterItemsLoadingScope loading;
  try {
    TFilterItems last;
    last.LoadFromString(stored);
    items_.Assign(&last);
  } catch (const Exception&) {
    TFilterItems before;
    before.LoadFromString(saved);
    items_.Assign(&before);
  }
}

TFilterRow TFilterDialogModel::MakeRow(TFilterItem* item, int top, bool companion) {
  TFilterRow row;
  row.Item = item;
  row.Companion = companion;
  auto add = [&](K kind, int left) { row.Controls.push_back(Control(kind, left, top)); };
  if (ObjectAs<TCheckBoxFilterItem>(item)) {
    TFilterControl box = Control(K::CheckBox, 114, top + 4, item->Caption());
    box.Width = 220;
    box.Height = 20;
    row.Controls.push_back(box);
    ShowValues(row);
    return row;
  }
  if (auto* dict = ObjectAs<TOLAPDictFilterItem>(item)) {
    row.Controls.push_back(Control(K::Label, 4, top, item->Caption()));
    if (ObjectAs<TOLAPDictFilterSingleItem>(item)) {
      // A lone member is the only choice there is: chosen and fixed.
      TFilterControl list = Control(K::Combo, 114, top);
      list.Width = 219;
      TStringList members;
      dict->GetDictItems(members);
      for (int i = 0; i < members.Count(); ++i) list.Choices.push_back(members.Strings(i));
      if (members.Count() == 1) {
        list.Text = members.Strings(0);
        list.Enabled = false;
      } else if (dict->GetSelectedItems()->Count() > 0) {
        list.Text = dict->GetSelectedItems()->Strings(0);
      }
      row.Controls.push_back(list);
      return row;
    }
    TFilterControl edit = Control(K::Edit, 114, top, SelectionText(dict->GetSelectedItems()));
    edit.Width = 199;
    edit.ReadOnly = true;
    row.Controls.push_back(edit);
    TFilterControl more = Control(K::Button, 313, top, "...");
    more.Width = 20;
    row.Controls.push_back(more);
    return row;
  }
  row.Controls.push_back(Control(K::Label, 4, ObjectAs<TRangeFilterItem>(item) ? top : top + 4, item->Caption()));
  if (ObjectAs<TDateFilterItem>(item)) {
    add(K::DatePicker, 114);
    add(K::DatePicker, 224);
  } else if (ObjectAs<TTimeFilterItem>(item)) {
    add(K::TimePicker, 114);
    add(K::TimePicker, 224);
  } else if (ObjectAs<TDateTimeFilterItem>(item)) {
    add(K::DatePicker, 114);
    add(K::TimePicker, 224);
    add(K::DatePicker, 334);
    add(K::TimePicker, 444);
  } else if (ObjectAs<TRangeIntFilterItem>(item) || ObjectAs<TRangeFloatFilterItem>(item) ||
             ObjectAs<TRangeFilterItem>(item)) {
    add(K::Edit, 114);
    add(K::Edit, 224);
  } else if (ObjectAs<TMiscFilterItem>(item)) {
    add(K::Combo, 114);
    row.Controls.back().Choices = ValuesOf(item);
  } else if (ObjectAs<TNewDictFilterItem>(item)) {
    add(K::Combo, 114);
    if (item->Dim != nullptr)
      row.Controls.back().Choices = ValueList(item->Dim->FDimDictionary, item->Dim->FDimDictField);
  } else {
    add(K::Edit, 114);
  }
  ShowValues(row);
  return row;
}

// The item's values into its row.
void TFilterDialogModel::ShowValues(TFilterRow& row) {
  auto& c = row.Controls;
  TFilterItem* item = row.Item;
  if (auto* date = ObjectAs<TDateFilterItem>(item)) {
    c[1].Value = date->FStartDate;
    c[2].Value = date->FEndDate;
  } else if (auto* time = ObjectAs<TTimeFilterItem>(item)) {
    c[1].Value = time->FStartTime;
    c[2].Value = time->FEndTime;
  } else if (auto* both = ObjectAs<TDateTimeFilterItem>(item)) {
    c[1].Value = c[2].Value = both->FStartDateTime;
    c[3].Value = c[4].Value = both->FEndDateTime;
  } else if (auto* ints = ObjectAs<TRangeIntFilterItem>(item)) {
    c[1].Text = std::to_string(ints->FStartValue);
    c[2].Text = std::to_string(ints->FEndValue);
  } else if (auto* floats = ObjectAs<TRangeFloatFilterItem>(item)) {
    c[1].Text = FloatToStr(floats->FStartValue);
    c[2].Text = FloatToStr(floats->FEndValue);
  } else if (auto* range = ObjectAs<TRangeFilterItem>(item)) {
    c[1].Text = range->FStartValue;
    c[2].Text = range->FEndValue;
  } else if (auto* misc = ObjectAs<TMiscFilterItem>(item)) {
    c[1].Text = misc->FValue;
  } else if (auto* sql = ObjectAs<TMiscSQLFilterItem>(item)) {
    c[1].Text = sql->FValue;
  } else if (auto* box = ObjectAs<TCheckBoxFilterItem>(item)) {
    c[0].Checked = box->FChecked;
  } else if (auto* dict = ObjectAs<TOLAPDictFilterItem>(item)) {
    if (c[1].Enabled)
      c[1].Text = ObjectAs<TOLAPDictFilterSingleItem>(item)
                      ? (dict->GetSelectedItems()->Count() ? dict->GetSelectedItems()->Strings(0) : "")
                      : SelectionText(dict->GetSelectedItems());
  } else if (auto* value = ObjectAs<TNewDictFilterItem>(item)) {
    c[1].Text = value->FValue;
  }
}

// The row's controls into its item.
void TFilterDialogModel::ReadControls(TFilterRow& row) {
  auto& c = row.Controls;
  TFilterItem* item = row.Item;
  if (auto* date = ObjectAs<TDateFilterItem>(item)) {
    date->FStartDate = DatePart(c[1].Value);
    date->FEndDate = DatePart(c[2].Value);
  } else if (auto* time = ObjectAs<TTimeFilterItem>(item)) {
    time->FStartTime = c[1].Value;
    time->FEndTime = c[2].Value;
  } else if (auto* both = ObjectAs<TDateTimeFilterItem>(item)) {
    both->FStartDateTime = TDateTime(DatePart(c[1].Value).Value() + TimePart(c[2].Value).Value());
    both->FEndDateTime = TDateTime(DatePart(c[3].Value).Value() + TimePart(c[4].Value).Value());
  } else if (auto* ints = ObjectAs<TRangeIntFilterItem>(item)) {
    ints->FStartValue = StrToInt64Def(Trim(c[1].Text), 0);
    ints->FEndValue = StrToInt64Def(Trim(c[2].Text), 0);
    ShowValues(row);
  } else if (auto* floats = ObjectAs<TRangeFloatFilterItem>(item)) {
    if (!TryStrToFloat(Trim(c[1].Text), floats->FStartValue)) floats->FStartValue = 0;
    if (!TryStrToFloat(Trim(c[2].Text), floats->FEndValue)) floats->FEndValue = 0;
    ShowValues(row);
  } else if (auto* range = ObjectAs<TRangeFilterItem>(item)) {
    range->FStartValue = c[1].Text;
    range->FEndValue = c[2].Text;
  } else if (auto* misc = ObjectAs<TMiscFilterItem>(item)) {
    misc->FValue = c[1].Text;
  } else if (auto* sql = ObjectAs<TMiscSQLFilterItem>(item)) {
    sql->FValue = c[1].Text;
  } else if (auto* box = ObjectAs<TCheckBoxFilterItem>(item)) {
    box->FChecked = c[0].Checked;
  } else if (auto* dict = ObjectAs<TOLAPDictFilterSingleItem>(item)) {
    // The chosen entry with its ident; the choice stays when none is chosen.
    TStringList members;
    dict->GetDictItems(members);
    const int chosen = members.IndexOf(c[1].Text);
    if (chosen >= 0) {
      TStringList one;
      one.AddObject(members.Strings(chosen), members.Objects(chosen));
      dict->SetSelectedItems(&one);
    }
  } else if (auto* value = ObjectAs<TNewDictFilterItem>(item)) {
    value->FValue = c[1].Text;
  }
}

void TFilterDialogModel::Build() {
  rows_.clear();
  int top = 4;
  if (companion_ != nullptr) {
    for (int32_t i = 0; i < companion_->Count(); ++i, top += kRowStep)
      rows_.push_back(MakeRow(companion_->FilterItem(i), top, true));
    top += 4;
  }
  for (int32_t i = 0; i < items_.Count(); ++i, top += kRowStep)
    rows_.push_back(MakeRow(items_.FilterItem(i), top, false));
  const int buttonsTop = top + 4;
  buttons_.clear();
  auto button = [&](TFilterButtonRole role, const char* caption, int fromRight) {
    TFilterButton b;
    b.Role = role;
    b.Caption = Translate(caption);
    b.Left = kClientWidth - fromRight;
    b.Top = buttonsTop;
    buttons_.push_back(b);
  };
  if (cubeButton_)
    button(TFilterButtonRole::Cube, "Cube", 234);
  else
    button(TFilterButtonRole::ClearAll, "Clear all", 234);
  button(TFilterButtonRole::Ok, items_.Count() == 0 ? "Report" : "OK", 156);
  button(TFilterButtonRole::Cancel, "Cancel", 78);
  clientHeight_ = top + 28;
}

void TFilterDialogModel::SetText(int row, int control, const std::string& text) {
  rows_.at(size_t(row)).Controls.at(size_t(control)).Text = text;
}

void TFilterDialogModel::SetValue(int row, int control, TDateTime value) {
  TFilterRow& r = rows_.at(size_t(row));
  r.Controls.at(size_t(control)).Value = value;
  if (!ObjectAs<TDateFilterItem>(r.Item)) return;
  TDateTime& start = r.Controls[1].Value;
  TDateTime& end = r.Controls[2].Value;
  if (control == 1 && start.Value() > end.Value()) end = start;
  if (control == 2 && end.Value() < start.Value()) start = end;
}

void TFilterDialogModel::SetChecked(int row, int control, bool checked) {
  rows_.at(size_t(row)).Controls.at(size_t(control)).Checked = checked;
}

void TFilterDialogModel::LeaveEdit(int row, int control) {
  TFilterRow& r = rows_.at(size_t(row));
  TFilterControl& c = r.Controls.at(size_t(control));
  double number = 0;
  if (ObjectAs<TRangeFilterItem>(r.Item) && c.Kind == K::Edit && !TryStrToFloat(Trim(c.Text), number)) c.Text.clear();
}

bool TFilterDialogModel::DeleteKey(int row, int control) {
  TFilterRow& r = rows_.at(size_t(row));
  const TFilterControl& c = r.Controls.at(size_t(control));
  if (c.Kind == K::Label || (c.Kind == K::Edit && !c.Text.empty())) return false;
  r.Item->Clear();
  ShowValues(r);
  return true;
}

void TFilterDialogModel::ReadAllControls() {
  for (TFilterRow& row : rows_)
    if (!row.Companion) ReadControls(row);
  for (TFilterRow& row : rows_)
    if (row.Companion) ReadControls(row);
}

void TFilterDialogModel::EditSelection(int row, const std::function<bool(TOLAPDictFilterModel&)>& run) {
  TFilterRow& r = rows_.at(size_t(row));
  auto* dict = ObjectAs<TOLAPDictFilterItem>(r.Item);
  if (dict == nullptr || ObjectAs<TOLAPDictFilterSingleItem>(r.Item) || !run) return;
  TOLAPDictFilterModel dialog(GetCubeConst(5022) + ": " + dict->Caption());
  TStringList members;
  dict->GetDictItems(members);
  dialog.Load(members, dict->GetSelectedItems());
  if (!run(dialog)) return;
  TStringList checked;
  dialog.CheckedItems(checked);
  dict->SetSelectedItems(&checked);
  r.Controls[1].Text = SelectionText(dict->GetSelectedItems());
}

TFilterDialogResult TFilterDialogModel::Press(TFilterButtonRole role) {
  switch (role) {
    case TFilterButtonRole::ClearAll:
      items_.ClearAll();
      for (TFilterRow& row : rows_)
        if (!row.Companion) ShowValues(row);
      return TFilterDialogResult::Stay;
    case TFilterButtonRole::Cancel:
      return TFilterDialogResult::Cancel;
    case TFilterButtonRole::Cube:
      cubeChosen_ = true;
      [[fallthrough]];
    case TFilterButtonRole::Ok:
      ReadAllControls();
      if (history_ != nullptr) history_->HistoryStreamFor(reportName_) = items_.SaveToString();
      return TFilterDialogResult::Ok;
  }
  return TFilterDialogResult::Stay;
}

// --- the view

namespace {

QDate ToQDate(TDateTime value) { return QDate(1899, 12, 30).addDays(qint64(std::floor(value.Value()))); }
QTime ToQTime(TDateTime value) {
  const double fraction = value.Value() - std::floor(value.Value());
  return QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400000.0)) % 86400000);
}
TDateTime FromQDate(const QDate& date) { return TDateTime(double(QDate(1899, 12, 30).daysTo(date))); }
TDateTime FromQTime(const QTime& time) { return TDateTime(time.msecsSinceStartOfDay() / 86400000.0); }

class TFilterDialogView : public QDialog {
 public:
  TFilterDialogView(TFilterDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    setFixedSize(TFilterDialogModel::kClientWidth, model.ClientHeight());
    const auto& rows = model.Rows();
    widgets_.resize(rows.size());
    for (int r = 0; r < int(rows.size()); ++r)
      for (int c = 0; c < int(rows[size_t(r)].Controls.size()); ++c) widgets_[size_t(r)].push_back(Make(r, c));
    for (const TFilterButton& b : model.Buttons()) {
      auto* button = new QPushButton(QString::fromStdString(b.Caption), this);
      button->setGeometry(b.Left, b.Top, b.Width, b.Height);
      button->setDefault(b.Role == TFilterButtonRole::Ok);
      connect(button, &QPushButton::clicked, this, [this, role = b.Role] {
        const TFilterDialogResult result = model_.Press(role);
        if (result == TFilterDialogResult::Ok) accept();
        if (result == TFilterDialogResult::Cancel) reject();
        if (result == TFilterDialogResult::Stay) Refresh();
      });
    }
    Refresh();
  }

 private:
  QWidget* Make(int r, int c) {
    const TFilterControl& control = model_.Rows()[size_t(r)].Controls[size_t(c)];
    QWidget* w = nullptr;
    switch (control.Kind) {
      case K::Label:
        w = new QLabel(QString::fromStdString(control.Text), this);
        break;
      case K::Edit: {
        auto* edit = new QLineEdit(this);
        connect(edit, &QLineEdit::textEdited, this,
                [this, r, c](const QString& text) { model_.SetText(r, c, text.toStdString()); });
        connect(edit, &QLineEdit::editingFinished, this, [this, r, c] {
          model_.LeaveEdit(r, c);
          Refresh();
        });
        if (control.ReadOnly) {
          edit->setReadOnly(true);
          // A double click on the shown choice opens the choice, as "..." does.
          edit->installEventFilter(this);
          edit->setProperty("filterRow", r);
        }
        w = edit;
        break;
      }
      case K::Button: {
        auto* button = new QPushButton(QString::fromStdString(control.Text), this);
        connect(button, &QPushButton::clicked, this, [this, r] { EditSelection(r); });
        w = button;
        break;
      }
      case K::Combo: {
        auto* combo = new QComboBox(this);
        combo->setEditable(!ObjectAs<TOLAPDictFilterSingleItem>(model_.Rows()[size_t(r)].Item));
        for (const std::string& choice : control.Choices) combo->addItem(QString::fromStdString(choice));
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, r, c](const QString& text) { model_.SetText(r, c, text.toStdString()); });
        w = combo;
        break;
      }
      case K::DatePicker: {
        auto* picker = new QDateEdit(this);
        picker->setCalendarPopup(true);
        connect(picker, &QDateEdit::userDateChanged, this, [this, r, c](const QDate& date) {
          const double time = model_.Rows()[size_t(r)].Controls[size_t(c)].Value.Value();
          model_.SetValue(r, c, TDateTime(FromQDate(date).Value() + (time - std::floor(time))));
          Refresh();
        });
        w = picker;
        break;
      }
      case K::TimePicker: {
        auto* picker = new QTimeEdit(this);
        connect(picker, &QTimeEdit::userTimeChanged, this, [this, r, c](const QTime& time) {
          const double day = std::floor(model_.Rows()[size_t(r)].Controls[size_t(c)].Value.Value());
          model_.SetValue(r, c, TDateTime(day + FromQTime(time).Value()));
        });
        w = picker;
        break;
      }
      case K::CheckBox: {
        auto* box = new QCheckBox(QString::fromStdString(control.Text), this);
        connect(box, &QCheckBox::toggled, this, [this, r, c](bool on) { model_.SetChecked(r, c, on); });
        w = box;
        break;
      }
    }
    w->setGeometry(control.Left, control.Top, control.Width, control.Height);
    w->setEnabled(control.Enabled);
    return w;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && watched->property("filterRow").isValid()) {
      EditSelection(watched->property("filterRow").toInt());
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }

  void EditSelection(int r) {
    model_.EditSelection(r, [this](TOLAPDictFilterModel& dialog) {
      std::unique_ptr<QWidget> view = MakeOLAPDictFilterView(dialog, this);
      return static_cast<QDialog*>(view.get())->exec() == QDialog::Accepted;
    });
    Refresh();
  }

  // The model's values into the widgets, without echoing them back.
  void Refresh() {
    const auto& rows = model_.Rows();
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].Controls.size(); ++c) {
        const TFilterControl& control = rows[r].Controls[c];
        QWidget* w = widgets_[r][c];
        const QSignalBlocker quiet(w);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::fromStdString(control.Text));
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
          if (combo->isEditable())
            combo->setEditText(QString::fromStdString(control.Text));
          else
            combo->setCurrentIndex(combo->findText(QString::fromStdString(control.Text)));
        }
        if (auto* date = qobject_cast<QDateEdit*>(w); date && control.Kind == K::DatePicker)
          date->setDate(ToQDate(control.Value));
        if (auto* time = qobject_cast<QTimeEdit*>(w); time && control.Kind == K::TimePicker)
          time->setTime(ToQTime(control.Value));
        if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(control.Checked);
      }
  }

  TFilterDialogModel& model_;
  std::vector<std::vector<QWidget*>> widgets_;
};

}  // namespace

std::unique_ptr<QWidget> MakeFilterDialogView(TFilterDialogModel& model, QWidget* parent) {
  return std::make_unique<TFilterDialogView>(model, parent);
}

bool ShowFilterDialog(TFilterDialogModel* model) {
  const std::unique_ptr<QWidget> view = MakeFilterDialogView(*model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  return dialog != nullptr && dialog->exec() == QDialog::Accepted;
}

}  // namespace vq
