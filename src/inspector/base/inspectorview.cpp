#include "inspector/base/inspectorview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

#include "inspector/base/inspectorview_p.h"
#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"
#include "kernel/programcontext.h"
#include "rtl/hook.h"
#include "rtl/scopeguard.h"
#include "ui/dialogs.h"

namespace vq {

void ShowInspectorError(std::exception_ptr error) { ShowErrorMessage(nullptr, error, "", false); }

namespace {
constexpr const char* kRowMime = "application/x-vq-inspector-row";
}

// --- the integer time control ------------------------------------------------

TvqIntTimeEdit::TvqIntTimeEdit(QWidget* parent) : QLineEdit(parent) {
  setText(QString::fromStdString(properties_.EmptyText()));
  setCursorPosition(0);
}

void TvqIntTimeEdit::SetValue(std::int64_t value) {
  setText(QString::fromStdString(properties_.ValueToText(value)));
  setCursorPosition(0);
}

void TvqIntTimeEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (typed.size() == 1 && typed[0].isDigit()) {
    std::string value = text().toStdString();
    int cursor = cursorPosition();
    if (properties_.TypeDigit(value, cursor, char(typed[0].toLatin1()))) {
      setText(QString::fromStdString(value));
      setCursorPosition(cursor);
    }
    return;
  }
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    SetValue(0);
    return;
  }
  if (typed.size() == 1 && typed[0].isPrint()) return;  // only digits are typed
  QLineEdit::keyPressEvent(event);
}

// --- item model --------------------------------------------------------------

TvqInspectorItemModel::TvqInspectorItemModel(TvqInspectorModel& model) : model_(model) {
  model_.OnRowsChanged = [this] { RowsChanged(); };
  shown_ = Shown(model_.Rows());
}

TvqInspectorItemModel::~TvqInspectorItemModel() { model_.OnRowsChanged = nullptr; }

std::vector<TvqInspectorRow*> TvqInspectorItemModel::Shown(const std::vector<TvqInspectorRow*>& rows) const {
  std::vector<TvqInspectorRow*> shown;
  for (TvqInspectorRow* r : rows)
    if (TvqInspectorModel::IsShown(r)) shown.push_back(r);
  return shown;
}

void TvqInspectorItemModel::RowsChanged() {
  std::vector<TvqInspectorRow*> now = Shown(model_.Rows());
  if (now != shown_) {
    beginResetModel();
    shown_ = std::move(now);
    endResetModel();
    return;
  }
  // The same rows: only their values and marks changed.
  for (TvqInspectorRow* r : shown_) {
    const QModelIndex a = IndexOf(r, 0), b = IndexOf(r, 1);
    if (a.isValid()) emit dataChanged(a, b);
  }
}

namespace {
std::vector<TvqInspectorRow*> ShownChildren(const std::vector<TvqInspectorRow*>& rows) {
  std::vector<TvqInspectorRow*> out;
  for (TvqInspectorRow* r : rows)
    if (r->Visible) out.push_back(r);
  return out;
}
}  // namespace

QModelIndex TvqInspectorItemModel::index(int row, int column, const QModelIndex& parent) const {
  const auto& list = parent.isValid() ? RowOf(parent)->Children : model_.TopRows();
  const auto shown = ShownChildren(list);
  if (row < 0 || row >= int(shown.size()) || column < 0 || column > 1) return {};
  return createIndex(row, column, shown[size_t(row)]);
}

QModelIndex TvqInspectorItemModel::IndexOf(TvqInspectorRow* row, int column) const {
  if (!row || !TvqInspectorModel::IsShown(row)) return {};
  const auto shown = ShownChildren(row->Parent ? row->Parent->Children : model_.TopRows());
  const auto it = std::find(shown.begin(), shown.end(), row);
  return it == shown.end() ? QModelIndex() : createIndex(int(it - shown.begin()), column, row);
}

QModelIndex TvqInspectorItemModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(RowOf(child)->Parent, 0);
}

int TvqInspectorItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return int(ShownChildren(parent.isValid() ? RowOf(parent)->Children : model_.TopRows()).size());
}

QVariant TvqInspectorItemModel::data(const QModelIndex& index, int role) const {
  TvqInspectorRow* row = RowOf(index);
  if (!row) return {};
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return QString::fromStdString(row->Caption);
    if (role == Qt::ToolTipRole && !row->AuxHelp.empty()) return QString::fromStdString(row->AuxHelp);
    if (role == Qt::CheckStateRole && row->Kind == TvqRowKind::CheckBox) {
      const int state = model_.CheckState(row);
      return state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    if (role == Qt::FontRole && row->Kind == TvqRowKind::Category) {
      QFont font;
      font.setBold(true);
      return font;
    }
    return {};
  }
  if (row->Kind == TvqRowKind::Category) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    model_.LoadValue(row);
    if (!row->HasValue) return QString();
    // A link's value is an ident; the cell shows what the drop-down would.
    if (role == Qt::EditRole) return QString::fromStdString(row->Value);
    if (auto* link = dynamic_cast<TRefProperty*>(row->Editor))
      return QString::fromStdString(RefShownText(*link, row->Value));
    return QString::fromStdString(ShownValueText(row->Settings, row->Value));
  }
  if (role == Qt::DecorationRole) {
    model_.LoadValue(row);
    return row->HasValue ? ValueDecoration(row->Settings, row->Value) : QVariant();
  }
  // A multi-property row whose cells are its sub-rows is no less editable for its one text.
  const bool cellsBelow = row->Kind == TvqRowKind::MultiProperty && !row->Children.empty();
  if (role == Qt::ForegroundRole && !cellsBelow && !model_.RowEditable(row)) return QColor(0x80, 0x80, 0x80);
  return {};
}

bool TvqInspectorItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TvqInspectorRow* row = RowOf(index);
  if (!row) return false;
  try {
    if (index.column() == 0 && role == Qt::CheckStateRole) {
      model_.SetCheck(row, value.toInt() == Qt::Checked);
      return true;
    }
    if (index.column() == 1 && role == Qt::EditRole) return model_.CommitValue(row, value.toString().toStdString());
  } catch (...) {
    model_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
    RowsChanged();
  }
  return false;
}

Qt::ItemFlags TvqInspectorItemModel::flags(const QModelIndex& index) const {
  TvqInspectorRow* row = RowOf(index);
  if (!row) return Qt::ItemIsDropEnabled;
  if (RowDisabled && RowDisabled(row)) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (row->DragKind == 0 && row->Kind != TvqRowKind::MultiProperty) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (row->Kind == TvqRowKind::Category) return f;
  if (index.column() == 0 && row->Kind == TvqRowKind::CheckBox && !model_.CheckCellReadOnly(row))
    f |= Qt::ItemIsUserCheckable;
  if (index.column() == 1 && model_.RowEditable(row)) f |= Qt::ItemIsEditable;
  if (row->DragKind == 2) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

QVariant TvqInspectorItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Property") : QStringLiteral("Value");
}

QStringList TvqInspectorItemModel::mimeTypes() const { return {kRowMime}; }

QMimeData* TvqInspectorItemModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(kRowMime, QByteArray::number(model_.IndexOf(RowOf(indexes.first()))));
  return data;
}

bool TvqInspectorItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                         const QModelIndex& parent) {
  if (!data || !data->hasFormat(kRowMime) || !parent.isValid()) return false;
  const int from = data->data(kRowMime).toInt();
  if (from < 0 || from >= model_.RowCount()) return false;
  try {
    TvqInspectorRow* source = model_.Rows()[size_t(from)];
    if (source->DragKind != 2) return action == Qt::MoveAction && model_.MoveRow(source, RowOf(parent));
    return model_.DragValue(source, RowOf(parent));
  } catch (...) {
    model_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
    return false;
  }
}

// --- in-place controls of settings classes -------------------------------------

namespace {

std::vector<std::pair<const TvqEditPropertiesRec*, TvqInPlaceEditorFactory>>& InPlaceEditors() {
  static std::vector<std::pair<const TvqEditPropertiesRec*, TvqInPlaceEditorFactory>> list;
  return list;
}

std::vector<std::pair<const TvqEditPropertiesRec*, TvqValueDecoration>>& ValueDecorations() {
  static std::vector<std::pair<const TvqEditPropertiesRec*, TvqValueDecoration>> list;
  return list;
}

std::vector<std::pair<const TvqEditPropertiesRec*, TvqValueText>>& ValueTexts() {
  static std::vector<std::pair<const TvqEditPropertiesRec*, TvqValueText>> list;
  return list;
}

}  // namespace

QString ComboEditValue(const QComboBox& combo) {
  if (combo.currentIndex() < 0 && !combo.isEditable()) return combo.property(kComboEditValue).toString();
  if (combo.currentIndex() >= 0 && combo.property(kComboValueData).toBool()) return combo.currentData().toString();
  return combo.currentText();
}

void SetComboEditValue(QComboBox& combo, const QString& value) {
  // A list of values takes a value as its data or as the text it shows for
  // it (a row may read a value by its name).
  int at = combo.property(kComboValueData).toBool() ? combo.findData(value) : -1;
  if (at < 0) at = combo.findText(value);
  if (at >= 0) {
    combo.setCurrentIndex(at);
  } else if (combo.isEditable()) {
    combo.setEditText(value);
  } else {
    // A value the fixed list does not offer stays the control's edit value.
    combo.setCurrentIndex(-1);
    combo.setProperty(kComboEditValue, value);
  }
}

void RegisterInPlaceEditor(const TvqEditPropertiesRec* settings, TvqInPlaceEditorFactory factory) {
  InPlaceEditors().emplace_back(settings, factory);
}

QWidget* CreateInPlaceEditor(const TvqEditPropertiesRec* settings, QWidget* parent, TvqPropertyEditor* editor,
                             const std::function<void(int button)>& buttonClick) {
  for (const auto& [s, factory] : InPlaceEditors())
    if (s == settings && settings != nullptr) return factory(parent, editor, buttonClick);
  return nullptr;
}

void RegisterValueDecoration(const TvqEditPropertiesRec* settings, TvqValueDecoration decoration) {
  ValueDecorations().emplace_back(settings, decoration);
}

QVariant ValueDecoration(const TvqEditPropertiesRec* settings, const std::string& text) {
  for (const auto& [s, decoration] : ValueDecorations())
    if (s == settings && settings != nullptr) return decoration(text);
  return {};
}

void RegisterValueText(const TvqEditPropertiesRec* settings, TvqValueText text) {
  ValueTexts().emplace_back(settings, text);
}

std::string ShownValueText(const TvqEditPropertiesRec* settings, const std::string& value) {
  for (const auto& [s, text] : ValueTexts())
    if (s == settings && settings != nullptr) return text(value);
  return value;
}

// --- delegate ----------------------------------------------------------------

TvqInspectorDelegate::TvqInspectorDelegate(TvqInspectorItemModel& items, QObject* parent)
    : QStyledItemDelegate(parent), items_(items) {}

namespace {

// A text cell takes no more characters than its editor allows.
void LimitLength(QLineEdit* line, TvqPropertyEditor* editor, TvqEditPropertiesClass settings) {
  if (line == nullptr) return;
  const int length = InPlaceMaxLength(editor, settings);
  line->setMaxLength(length > 0 ? length : 32767);
}

}  // namespace

QWidget* TvqInspectorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  TvqInspectorRow* row = TvqInspectorItemModel::RowOf(index);
  // The editor opens as soon as a row is current, before anything is typed:
  // the owner is asked (and records a change) only when a value is committed.
  if (!row || !row->Editor || !items_.Model().RowEditable(row)) return nullptr;
  TvqEditPropertiesClass settings = GetEditPropertiesClass(row->Editor, true);
  auto* view = qobject_cast<tvqObjectInspector*>(this->parent());
  if (QWidget* own =
          CreateInPlaceEditor(settings, parent, row->Editor, [view = QPointer<tvqObjectInspector>(view)](int button) {
            if (view) view->EditButtonClick(button);
          })) {
    // Choosing a value commits at once, as in every list.
    if (auto* combo = qobject_cast<QComboBox*>(own))
      QObject::connect(combo, &QComboBox::activated, combo,
                       [this, combo] { emit const_cast<TvqInspectorDelegate*>(this)->commitData(combo); });
    return own;
  }
  const TvqEditKind kind = settings ? settings->Kind : TvqEditKind::Text;
  switch (kind) {
    case TvqEditKind::Combo:
    case TvqEditKind::CheckBox:
    case TvqEditKind::Colour:
    case TvqEditKind::MRU:
    case TvqEditKind::CheckCombo: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(kind != TvqEditKind::CheckBox);
      row->Editor->GetValues([&](const std::string& text, TObject*) { combo->addItem(QString::fromStdString(text)); });
      // Choosing a value commits at once.
      QObject::connect(combo, &QComboBox::activated, combo,
                       [this, combo] { emit const_cast<TvqInspectorDelegate*>(this)->commitData(combo); });
      return combo;
    }
    case TvqEditKind::IntTime:
      return new TvqIntTimeEdit(parent);
    case TvqEditKind::Mask: {
      auto* line = new QLineEdit(parent);
      LimitLength(line, row->Editor, settings);
      if (settings->Mask != nullptr)
        line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8(settings->Mask)), line));
      return line;
    }
    case TvqEditKind::Button: {
      auto* line = new QLineEdit(parent);
      LimitLength(line, row->Editor, settings);
      auto* button = new QToolButton(line);
      button->setText(QStringLiteral("…"));
      button->setCursor(Qt::ArrowCursor);
      auto* layout = new QHBoxLayout(line);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addStretch();
      layout->addWidget(button);
      auto* view = qobject_cast<tvqObjectInspector*>(this->parent());
      QObject::connect(button, &QToolButton::clicked, line, [view] {
        if (view) view->EditButtonClick(0);
      });
      return line;
    }
    default: {
      QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
      LimitLength(qobject_cast<QLineEdit*>(editor), row->Editor, settings);
      return editor;
    }
  }
}

void TvqInspectorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString value = index.data(Qt::EditRole).toString();
  if (auto* time = qobject_cast<TvqIntTimeEdit*>(editor)) {
    std::int64_t ms = 0;
    time->SetValue(TryStrToInt64(value.toStdString(), ms) ? ms : 0);
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    SetComboEditValue(*combo, value);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(value);
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

void TvqInspectorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* time = qobject_cast<TvqIntTimeEdit*>(editor))
    model->setData(index, QString::number(time->Value()), Qt::EditRole);
  else if (auto* combo = qobject_cast<QComboBox*>(editor))
    model->setData(index, ComboEditValue(*combo), Qt::EditRole);
  else if (auto* line = qobject_cast<QLineEdit*>(editor))
    model->setData(index, line->text(), Qt::EditRole);
  else
    QStyledItemDelegate::setModelData(editor, model, index);
}

// --- view --------------------------------------------------------------------

tvqObjectInspector::tvqObjectInspector(TvqInspectorModel& model, QWidget* parent)
    : QTreeView(parent), model_(model), items_(std::make_unique<TvqInspectorItemModel>(model)) {
  setModel(items_.get());
  // The model may outlive the view (and the view the model): a refresh asked
  // after the view went is done at once.
  model_.OnDeferredRefresh = [view = QPointer<tvqObjectInspector>(this), model = &model_](bool rebuild) {
    if (view)
      QCoreApplication::postEvent(view, new TvqInspectorMessage(kInspectorRefreshMessage, rebuild ? 1 : 0));
    else
      model->RefreshRows(rebuild);
  };
  setItemDelegate(new TvqInspectorDelegate(*items_, this));
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // A dragged row moves; a value-drag row's drop copies its value whatever the action.
  setDefaultDropAction(Qt::MoveAction);
  setDefaultDropAction(Qt::CopyAction);
  setAlternatingRowColors(true);
  header()->resizeSection(0, model.HeaderWidth);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { model_.SetFocusedRow(TvqInspectorItemModel::RowOf(current)); });
  auto applyExpansion = [this] {
    for (TvqInspectorRow* row : model_.Rows())
      if (!row->Children.empty()) setExpanded(items_->IndexOf(row, 0), row->Expanded);
  };
  connect(items_.get(), &QAbstractItemModel::modelReset, this, applyExpansion);
  connect(items_.get(), &QAbstractItemModel::modelReset, this, [this] { FitCaptionColumn(); });
  connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
    if (section == 0 && !fittingCaptions_) captionWidthSet_ = true;
  });
  connect(this, &QTreeView::expanded, this, [](const QModelIndex& i) {
    if (auto* row = TvqInspectorItemModel::RowOf(i)) row->Expanded = true;
  });
  connect(this, &QTreeView::collapsed, this, [](const QModelIndex& i) {
    if (auto* row = TvqInspectorItemModel::RowOf(i)) row->Expanded = false;
  });
  applyExpansion();
}

tvqObjectInspector::~tvqObjectInspector() { setModel(nullptr); }

void tvqObjectInspector::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  FitCaptionColumn();
}

void tvqObjectInspector::FitCaptionColumn() {
  if (captionWidthSet_) return;
  fittingCaptions_ = true;
  ScopeExit done([this] { fittingCaptions_ = false; });
  // The captions of collapsed rows count too: the column is sized once for all.
  int wanted = model_.HeaderWidth;
  const QFontMetrics metrics(font());
  for (TvqInspectorRow* row : model_.Rows()) {
    int depth = 0;
    for (const TvqInspectorRow* up = row->Parent; up != nullptr; up = up->Parent) ++depth;
    const int width =
        (depth + 1) * indentation() + metrics.horizontalAdvance(QString::fromStdString(row->Caption)) + 12;
    wanted = std::max(wanted, width);
  }
  const int limit = std::max(model_.HeaderWidth, viewport()->width() * 2 / 3);
  header()->resizeSection(0, std::min(wanted, limit));
}

QModelIndex tvqObjectInspector::IndexOf(TvqInspectorRow* row, int column) const { return items_->IndexOf(row, column); }

bool tvqObjectInspector::DropValue(TvqInspectorRow* from, TvqInspectorRow* to) {
  std::unique_ptr<QMimeData> data(items_->mimeData({items_->IndexOf(from, 1)}));
  return items_->dropMimeData(data.get(), Qt::CopyAction, -1, -1, items_->IndexOf(to, 1));
}

bool tvqObjectInspector::DropRow(TvqInspectorRow* from, TvqInspectorRow* to) {
  std::unique_ptr<QMimeData> data(items_->mimeData({items_->IndexOf(from, 0)}));
  return items_->dropMimeData(data.get(), Qt::MoveAction, -1, -1, items_->IndexOf(to, 0));
}

void tvqObjectInspector::SetRowDisabledQuery(std::function<bool(const TvqInspectorRow*)> query) {
  items_->RowDisabled = std::move(query);
  items_->RowsChanged();
}

bool tvqObjectInspector::RowDisabled(const TvqInspectorRow* row) const {
  return row && items_->RowDisabled && items_->RowDisabled(row);
}

void tvqObjectInspector::EditButtonClick(int buttonIndex) {
  TvqInspectorRow* row = TvqInspectorItemModel::RowOf(currentIndex());
  if (!row || RowDisabled(row)) return;
  try {
    model_.ButtonClick(row, buttonIndex);
  } catch (...) {
    model_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
  }
  // The refresh waits until the dialog's own events are handled.
  QCoreApplication::postEvent(this, new TvqInspectorMessage(kInspectorRefreshMessage, 0));
}

bool tvqObjectInspector::event(QEvent* event) {
  if (event->type() == QEvent::Type(QEvent::User + kInspectorRefreshMessage)) {
    model_.RefreshRows(static_cast<TvqInspectorMessage*>(event)->WParam != 0);
    return true;
  }
  if (event->type() == QEvent::Type(QEvent::User + kInspectorStateMessage)) {
    viewport()->update();
    return true;
  }
  return QTreeView::event(event);
}

void tvqObjectInspector::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  EditButtonClick(0);
}

}  // namespace vq
