#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/localize.h"
#include "inspector/inspectorview.h"
#include "inspector/objgridview_p.h"

namespace vq {

// --- the table model -------------------------------------------------------------

TvqObjectGridItemModel::TvqObjectGridItemModel(TvqObjectGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
  columns_ = grid_.VisibleColumns();
}

void TvqObjectGridItemModel::Reset() {
  beginResetModel();
  columns_ = grid_.VisibleColumns();
  endResetModel();
}

int TvqObjectGridItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.RowCount();
}

int TvqObjectGridItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

TvqPropertyColumn* TvqObjectGridItemModel::Column(int section) const {
  return section >= 0 && section < int(columns_.size()) ? columns_[size_t(section)] : nullptr;
}

int TvqObjectGridItemModel::SectionOf(const TvqPropertyColumn* column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == column) return int(i);
  return -1;
}

QVariant TvqObjectGridItemModel::data(const QModelIndex& index, int role) const {
  TvqPropertyColumn* column = Column(index.column());
  if (!column || !index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(grid_.DisplayText(index.row(), column));
    case Qt::EditRole:
      return QString::fromStdString(grid_.CellText(index.row(), column));
    case Qt::FontRole:
      if (grid_.CellItalic(index.row(), column)) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    default:
      return {};
  }
}

QVariant TvqObjectGridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  TvqPropertyColumn* column = Column(section);
  if (!column) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(column->Caption);
  if (role == Qt::FontRole && grid_.HeaderItalic(column)) {
    QFont font;
    font.setItalic(true);
    return font;
  }
  return {};
}

Qt::ItemFlags TvqObjectGridItemModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  TvqPropertyColumn* column = Column(index.column());
  if (column && grid_.CanEditProperty(column, grid_.RowObject(index.row()))) f |= Qt::ItemIsEditable;
  return f;
}

bool TvqObjectGridItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TvqPropertyColumn* column = Column(index.column());
  if (role != Qt::EditRole || !column) return false;
  try {
    grid_.ApplyValue(index.row(), column, value.toString().toStdString());
  } catch (...) {
    InspectorErrorHook(std::current_exception());
    return false;
  }
  return true;
}

// --- the band header ---------------------------------------------------------------

TvqBandHeader::TvqBandHeader(TvqObjectGridItemModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), model_(model) {
  setSectionsClickable(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

QSize TvqBandHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(size.height() * 2);
  return size;
}

QString TvqBandHeader::HintText(int logical) const {
  TvqPropertyColumn* column = model_.Column(logical);
  if (!column) return {};
  const QString caption = QString::fromStdString(column->Caption);
  return fontMetrics().horizontalAdvance(caption) + 8 > sectionSize(logical) ? caption : QString();
}

bool TvqBandHeader::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int logical = logicalIndexAt(help->pos());
    const QString text = window()->isActiveWindow() ? HintText(logical) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      return true;
    }
    const QRect rect(sectionViewportPosition(logical), 0, sectionSize(logical), height());
    QToolTip::showText(help->globalPos(), text, this, rect);
    return true;
  }
  return QHeaderView::event(e);
}

void TvqBandHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
  TvqPropertyColumn* column = model_.Column(logical);
  if (!column) return;
  const int half = rect.height() / 2;
  const QRect top(rect.left(), rect.top(), rect.width(), half);
  const QRect bottom(rect.left(), rect.top() + half, rect.width(), rect.height() - half);

  // The band cell spans its columns; each section paints its own slice of it.
  int first = logical, last = logical;
  while (first > 0 && model_.Column(first - 1) && model_.Column(first - 1)->Band == column->Band) --first;
  while (model_.Column(last + 1) && model_.Column(last + 1)->Band == column->Band) ++last;
  const int left = sectionViewportPosition(first);
  const int right = sectionViewportPosition(last) + sectionSize(last);
  QStyleOptionHeader band;
  initStyleOption(&band);
  band.rect = QRect(left, rect.top(), right - left, half);
  band.text = QString::fromStdString(column->Band ? column->Band->Caption : std::string());
  band.textAlignment = Qt::AlignCenter;
  band.position = QStyleOptionHeader::OnlyOneSection;
  painter->save();
  painter->setClipRect(top);
  style()->drawControl(QStyle::CE_Header, &band, painter, this);
  painter->restore();

  QStyleOptionHeader own;
  initStyleOption(&own);
  own.rect = bottom;
  own.section = logical;
  own.text = QString::fromStdString(column->Caption);
  own.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  own.sortIndicator = column->SortOrder == soAscending    ? QStyleOptionHeader::SortDown
                      : column->SortOrder == soDescending ? QStyleOptionHeader::SortUp
                                                          : QStyleOptionHeader::None;
  painter->save();
  if (model_.Grid().HeaderItalic(column)) {
    QFont font = painter->font();
    font.setItalic(true);
    painter->setFont(font);
  }
  style()->drawControl(QStyle::CE_Header, &own, painter, this);
  painter->restore();
}

// --- editing -------------------------------------------------------------------------

TvqObjectGridDelegate::TvqObjectGridDelegate(TvqObjectGridItemModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* TvqObjectGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
  TvqObjectGrid& grid = model_.Grid();
  TvqPropertyColumn* column = model_.Column(index.column());
  if (!grid.BeginEdit(index.row(), column)) return nullptr;
  const std::vector<std::string> values = grid.CellValues(index.row(), column);
  QWidget* editor;
  if (!values.empty()) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    for (const std::string& v : values) combo->addItem(QString::fromStdString(v));
    editor = combo;
  } else {
    auto* line = new QLineEdit(parent);
    line->setMaxLength(column->Editor->GetEditLimit() > 0 ? column->Editor->GetEditLimit() : 32767);
    line->setReadOnly(column->Editor->GetAttribute(paReadOnly));
    editor = line;
  }
  editor->installEventFilter(const_cast<TvqObjectGridDelegate*>(this));
  return editor;
}

void TvqObjectGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    combo->setCurrentText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(editor))
    line->setText(text);
}

void TvqObjectGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    text = combo->currentText();
  else if (auto* line = qobject_cast<QLineEdit*>(editor))
    text = line->text();
  model->setData(index, text, Qt::EditRole);
}

bool TvqObjectGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* view = qobject_cast<TvqObjectGridView*>(parent());
    const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (view && ctrlOnly && (key->key() == Qt::Key_Space || enter)) {
      const QModelIndex index = view->currentIndex();
      try {
        if (model_.Grid().EditorKey(index.row(), model_.Column(index.column()), true, key->key() == Qt::Key_Space,
                                    enter)) {
          if (auto* editorWidget = qobject_cast<QWidget*>(object)) setEditorData(editorWidget, index);
          return true;
        }
      } catch (...) {
        InspectorErrorHook(std::current_exception());
        return true;
      }
    }
    if (view && enter && key->modifiers() == Qt::NoModifier) {
      auto* editorWidget = qobject_cast<QWidget*>(object);
      emit commitData(editorWidget);
      emit closeEditor(editorWidget, QAbstractItemDelegate::NoHint);
      QMetaObject::invokeMethod(
          view, [view] { view->EnterAfterEdit(); }, Qt::QueuedConnection);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// --- the view --------------------------------------------------------------------------

TvqObjectGridView::TvqObjectGridView(TvqObjectGrid& grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(grid, this), header_(new TvqBandHeader(model_, this)) {
  setObjectName("vqObjectGrid");
  setHorizontalHeader(header_);
  setModel(&model_);
  setItemDelegate(new TvqObjectGridDelegate(model_, this));
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  verticalHeader()->setDefaultSectionSize(std::max(verticalHeader()->defaultSectionSize(), grid_.MinRowHeight()));
  previous_ = grid_.OnLayoutChanged;
  grid_.OnLayoutChanged = [this] {
    if (previous_) previous_();
    Reset();
  };
  connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (resetting_) return;
    if (TvqPropertyColumn* c = model_.Column(logical)) c->Width = size;
  });
  connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
    TvqPropertyColumn* c = model_.Column(logical);
    if (!c || c->IsImages()) return;
    grid_.SortBy(c, c->SortOrder == soAscending ? soDescending : soAscending);
  });
  connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    TvqPropertyColumn* c = model_.Column(header_->logicalIndexAt(at));
    QMenu menu;
    if (c && grid_.OffersFragmentFilter(c))
      menu.addAction(QString::fromStdString(Translate("(Fragment...)")), [this, c] {
        try {
          grid_.ChooseFragmentFilter(c);
        } catch (...) {
          InspectorErrorHook(std::current_exception());
        }
      });
    menu.addAction(QString::fromStdString(Translate("Customize...")), [this] {
      auto* form = new TvqObjectGridCustomizationForm(grid_, this);
      form->setAttribute(Qt::WA_DeleteOnClose);
      form->show();
    });
    menu.exec(header_->mapToGlobal(at));
  });
  Reset();
}

TvqObjectGridView::~TvqObjectGridView() { grid_.OnLayoutChanged = previous_; }

void TvqObjectGridView::Reset() {
  resetting_ = true;
  model_.Reset();
  for (int i = 0; i < model_.columnCount(); ++i) header_->resizeSection(i, model_.Column(i)->Width);
  const int row = grid_.FocusedRow();
  const int section = model_.SectionOf(grid_.FocusedColumn());
  if (row >= 0 && selectionModel())
    selectionModel()->setCurrentIndex(model_.index(row, std::max(section, 0)), QItemSelectionModel::NoUpdate);
  resetting_ = false;
}

void TvqObjectGridView::EnterAfterEdit() {
  const QModelIndex at = currentIndex();
  grid_.FocusCell(at.row(), model_.Column(at.column()));
  if (!grid_.EnterPressed()) return;
  const QModelIndex next = model_.index(grid_.FocusedRow(), model_.SectionOf(grid_.FocusedColumn()));
  setCurrentIndex(next);
  edit(next);
}

void TvqObjectGridView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
    EnterAfterEdit();
    return;
  }
  QTableView::keyPressEvent(event);
}

QWidget* CreateObjectGridView(TvqObjectGrid& grid, QWidget* parent) { return new TvqObjectGridView(grid, parent); }

// --- the customisation form ------------------------------------------------------------

TvqObjectGridCustomizationForm::TvqObjectGridCustomizationForm(TvqObjectGrid& grid, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), grid_(grid) {
  setObjectName("TvqObjectGridCustomizationForm");
  setWindowTitle(QString::fromStdString(Translate("Customize")));
  pcPages = new QTabWidget(this);
  pcPages->setObjectName("pcPages");
  Bands = new QListWidget;
  Columns = new QListWidget;
  pcPages->addTab(Bands, QString::fromStdString(Translate("Bands")));
  pcPages->addTab(Columns, QString::fromStdString(Translate("Columns")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcPages);
  connect(Bands, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    for (auto& b : grid_.Bands())
      if (QString::fromStdString(b->Caption) == item->text()) grid_.SetBandVisible(b.get(), true);
    Refresh();
  });
  connect(Columns, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    for (TvqPropertyColumn* c : grid_.Columns())
      if (c->Band && QString::fromStdString(c->Band->Caption + " :: " + c->Caption) == item->text())
        grid_.SetColumnVisible(c, true);
    Refresh();
  });
  resize(260, 320);
  Refresh();
  if (grid_.OnCustomization) grid_.OnCustomization(this);
}

void TvqObjectGridCustomizationForm::Refresh() {
  Bands->clear();
  Columns->clear();
  for (const std::string& b : grid_.CustomizationBands()) Bands->addItem(QString::fromStdString(b));
  for (const std::string& c : grid_.CustomizationColumns()) Columns->addItem(QString::fromStdString(c));
}

QWidget* CreateObjectGridCustomizationForm(TvqObjectGrid& grid, QWidget* parent) {
  return new TvqObjectGridCustomizationForm(grid, parent);
}

}  // namespace vq
