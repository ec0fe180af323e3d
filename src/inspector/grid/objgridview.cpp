#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/base/inspectorview.h"
#include "inspector/grid/objgridview_p.h"
#include "kernel/programcontext.h"
#include "rtl/scopeguard.h"

namespace vq {

// --- the table model -------------------------------------------------------------

TvqObjectGridItemModel::TvqObjectGridItemModel(TvqObjectGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
  columns_ = grid_.DataColumns();
}

void TvqObjectGridItemModel::Reset() {
  beginResetModel();
  columns_ = grid_.DataColumns();
  shownRows_ = grid_.RowCount();
  groups_ = grid_.Groups();
  rows_ = grid_.ViewRows(groups_);
  modelRowOf_.clear();
  if (!groups_.empty()) {
    modelRowOf_.assign(size_t(shownRows_), -1);
    for (size_t r = 0; r < rows_.size(); ++r)
      if (rows_[r].DataRow >= 0) modelRowOf_[size_t(rows_[r].DataRow)] = int(r);
  }
  endResetModel();
}

int TvqObjectGridItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TvqObjectGridItemModel::DataRow(int modelRow) const {
  return modelRow >= 0 && modelRow < int(rows_.size()) ? rows_[size_t(modelRow)].DataRow : -1;
}

const TvqGridGroup* TvqObjectGridItemModel::GroupAt(int modelRow) const {
  if (modelRow < 0 || modelRow >= int(rows_.size())) return nullptr;
  const int group = rows_[size_t(modelRow)].Group;
  return group >= 0 ? &groups_[size_t(group)] : nullptr;
}

const TvqGridGroup* TvqObjectGridItemModel::FooterAt(int modelRow) const {
  if (modelRow < 0 || modelRow >= int(rows_.size())) return nullptr;
  const int group = rows_[size_t(modelRow)].Footer;
  return group >= 0 ? &groups_[size_t(group)] : nullptr;
}

int TvqObjectGridItemModel::ModelRow(int dataRow) const {
  if (dataRow < 0 || dataRow >= shownRows_) return -1;
  return modelRowOf_.empty() ? dataRow : modelRowOf_[size_t(dataRow)];
}

int TvqObjectGridItemModel::ModelRowOfGroup(const std::string& path) const {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].Group >= 0 && groups_[size_t(rows_[r].Group)].Path == path) return int(r);
  return -1;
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
  if (const TvqGridGroup* group = GroupAt(index.row())) {
    // One cell across the row (the view spans it): indent, sign, caption, value, count.
    switch (role) {
      case Qt::DisplayRole:
        if (index.column() != 0) return {};
        return QString(group->Level * 4, QLatin1Char(' ')) + (grid_.GroupExpanded(*group) ? "[-] " : "[+] ") +
               QString::fromStdString(TvqObjectGrid::GroupRowText(*group));
      case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
      }
      case Qt::BackgroundRole:
        return QColor(0xE8, 0xE8, 0xE8);
      default:
        return {};
    }
  }
  if (const TvqGridGroup* footer = FooterAt(index.row())) {
    // The summary sits under the first data column; the footer is never focused.
    switch (role) {
      case Qt::DisplayRole:
        if (index.column() != 0) return {};
        return QString::fromStdString(TvqObjectGrid::GroupFooterText(*footer));
      case Qt::BackgroundRole:
        return QColor(0xF4, 0xF4, 0xF4);
      case Qt::ForegroundRole:
        return QColor(Qt::black);
      default:
        return {};
    }
  }
  const int row = DataRow(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(grid_.DisplayText(row, column));
    case Qt::EditRole:
      return QString::fromStdString(grid_.CellText(row, column));
    case Qt::CheckStateRole:
      if (column->CheckProp) return grid_.CellChecked(row, column) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      if (column->IsImages() && grid_.OnGetObjectParams) {
        std::string caption;
        int image = -1;
        grid_.OnGetObjectParams(grid_.RowObject(row), caption, image);
        if (image >= 0 && image < int(Images.size())) return Images[size_t(image)];
      }
      return {};
    case Qt::FontRole:
      if (grid_.CellItalic(row, column)) {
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
  // Footers are passed over by the cursor and never selected.
  if (FooterAt(index.row())) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  TvqPropertyColumn* column = Column(index.column());
  const int row = DataRow(index.row());
  if (column && row >= 0 && grid_.CanEditProperty(column, grid_.RowObject(row))) {
    f |= Qt::ItemIsEditable;
    if (column->CheckProp) f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

bool TvqObjectGridItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TvqPropertyColumn* column = Column(index.column());
  const int row = DataRow(index.row());
  if (row < 0) return false;
  if (role == Qt::CheckStateRole && column && column->CheckProp) {
    Committing = true;
    ScopeExit committed([this] { Committing = false; });
    try {
      return grid_.SetCellChecked(row, column, value.toInt() == Qt::Checked);
    } catch (...) {
      grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
      return false;
    }
  }
  if (role != Qt::EditRole || !column) return false;
  Committing = true;
  ScopeExit committed([this] { Committing = false; });
  try {
    grid_.ApplyValue(row, column, value.toString().toStdString());
  } catch (...) {
    grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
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
  size.setHeight(size.height() * 2 + Reserved);
  return size;
}

void TvqBandHeader::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
  pressedAt_ = event->position().toPoint();
  QHeaderView::mousePressEvent(event);
}

void TvqBandHeader::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int pressed = std::exchange(pressed_, -1);
  if (pressed >= 0 && OnGroupDrop && at.y() < Reserved &&
      (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // Released where it was pressed, the section stays where it is.
    QMouseEvent back(event->type(), QPointF(pressedAt_), event->globalPosition(), event->button(), event->buttons(),
                     event->modifiers());
    QHeaderView::mouseReleaseEvent(&back);
    QMetaObject::invokeMethod(
        this, [this, pressed, at] { OnGroupDrop(pressed, at); }, Qt::QueuedConnection);
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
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
  const int half = (rect.height() - Reserved) / 2;
  const QRect top(rect.left(), rect.top() + Reserved, rect.width(), half);
  const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), rect.height() - Reserved - half);

  // The band cell spans its columns; each section paints its own slice of it.
  int first = logical, last = logical;
  while (first > 0 && model_.Column(first - 1) && model_.Column(first - 1)->Band == column->Band) --first;
  while (model_.Column(last + 1) && model_.Column(last + 1)->Band == column->Band) ++last;
  const int left = sectionViewportPosition(first);
  const int right = sectionViewportPosition(last) + sectionSize(last);
  QStyleOptionHeader band;
  initStyleOption(&band);
  // Centred in the visible part of the band, so a wide band keeps its caption in sight.
  const int shownLeft = std::max(left, Covered), shownRight = std::min(right, viewport()->width());
  band.rect = QRect(shownLeft, top.top(), std::max(shownRight - shownLeft, 1), half);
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
  const int row = model_.DataRow(index.row());
  if (row < 0 || !grid.BeginEdit(row, column)) return nullptr;
  const std::vector<std::string> values = grid.CellValues(row, column);
  QWidget* editor = CreateInPlaceEditor(GetEditPropertiesClass(column->Editor, true), parent, column->Editor, {});
  if (editor != nullptr) {
    // A control of the editor's settings class.
  } else if (!values.empty()) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    for (const std::string& v : values) combo->addItem(QString::fromStdString(v));
    editor = combo;
  } else {
    auto* line = new QLineEdit(parent);
    const int length = InPlaceMaxLength(column->Editor, column->Properties);
    line->setMaxLength(length > 0 ? length : 32767);
    line->setReadOnly(column->Editor->GetAttribute(paReadOnly));
    if (column->Editor->GetAttribute(paAutoUpdate)) {
      // Each typed change is applied at once; a refused one puts the text before it back.
      TObject* object = grid.RowObject(row);
      auto* self = const_cast<TvqObjectGridDelegate*>(this);
      connect(line, &QLineEdit::textEdited, self, [self, line, object, column](const QString& text) {
        TvqObjectGrid& g = self->model_.Grid();
        std::string shown;
        self->model_.Typing = true;
        ScopeExit committed([self] { self->model_.Typing = false; });
        try {
          g.ApplyValue(g.RowOfObject(object), column, text.toStdString(), &shown);
        } catch (...) {
          line->setText(QString::fromStdString(shown));
          g.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
        }
      });
    }
    editor = line;
  }
  editor->installEventFilter(const_cast<TvqObjectGridDelegate*>(this));
  open_ = editor;
  return editor;
}

void TvqObjectGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  auto* view = qobject_cast<TvqObjectGridView*>(parent());
  const TvqGridGroup* group = model_.GroupAt(index.row());
  if (!group || !view || view->FrozenColumns() == 0) return QStyledItemDelegate::paint(painter, option, index);
  QStyleOptionViewItem own = option;
  initStyleOption(&own, index);
  const QString text = own.text;
  own.text.clear();
  own.widget->style()->drawControl(QStyle::CE_ItemViewItem, &own, painter, own.widget);
  QRect textRect = option.rect.adjusted(4, 0, -4, 0);
  QString shown = text;
  if (option.widget == view) {
    textRect.setLeft(std::max(textRect.left(), view->FrozenWidth() + 4));
    shown = QString(group->Level * 4, QLatin1Char(' ')) + QString::fromStdString(TvqObjectGrid::GroupRowText(*group));
  } else {
    shown = text.left(text.indexOf(']') + 1);
  }
  painter->save();
  painter->setFont(own.font);
  painter->setPen(own.palette.color(own.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
  painter->restore();
}

void TvqObjectGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    SetComboEditValue(*combo, text);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(text);
  }
}

void TvqObjectGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    text = ComboEditValue(*combo);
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
      model_.Committing = true;
      ScopeExit committed([this] { model_.Committing = false; });
      try {
        if (model_.Grid().EditorKey(model_.DataRow(index.row()), model_.Column(index.column()), true,
                                    key->key() == Qt::Key_Space, enter)) {
          if (auto* editorWidget = qobject_cast<QWidget*>(object)) setEditorData(editorWidget, index);
          return true;
        }
      } catch (...) {
        model_.Grid().Dialogs().RunModal(&ShowInspectorError, std::current_exception());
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

void TvqObjectGridDelegate::CloseOpenEditor() {
  QWidget* editor = open_;
  if (!editor || !editor->isVisible()) return;
  open_ = nullptr;
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TvqObjectGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (open_ == editor) open_ = nullptr;
  model_.Grid().EndEdit();
  QStyledItemDelegate::destroyEditor(editor, index);
}

// --- the view --------------------------------------------------------------------------

TvqObjectGridView::TvqObjectGridView(TvqObjectGrid& grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(grid, this), header_(new TvqBandHeader(model_, this)) {
  setObjectName("vqObjectGrid");
  setHorizontalHeader(header_);
  setModel(&model_);
  auto* delegate = new TvqObjectGridDelegate(model_, this);
  setItemDelegate(delegate);
  grid_.OnCloseEditor = [delegate] { delegate->CloseOpenEditor(); };
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  verticalHeader()->setDefaultSectionSize(std::max(verticalHeader()->defaultSectionSize(), grid_.MinRowHeight()));
  // The fixed columns' own view: same model, selection and cell editors,
  // scrolled vertically with this one, never horizontally.
  frozen_ = new QTableView(this);
  frozen_->setObjectName("vqObjectGridFixed");
  frozen_->setModel(&model_);
  frozen_->setSelectionModel(selectionModel());
  frozen_->setItemDelegate(delegate);
  frozen_->setHorizontalHeader(new TvqBandHeader(model_, frozen_));
  frozen_->horizontalHeader()->setSectionsClickable(true);
  frozen_->verticalHeader()->hide();
  frozen_->setEditTriggers(editTriggers());
  frozen_->setSelectionBehavior(selectionBehavior());
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollMode(verticalScrollMode());
  frozen_->setFrameShape(QFrame::NoFrame);
  frozen_->setWordWrap(false);
  setWordWrap(false);
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  viewport()->stackUnder(frozen_);
  groupBox_ = new TvqGroupByBox(grid_, this);
  header_->Reserved = groupBox_->sizeHint().height();
  auto* frozenHeader = static_cast<TvqBandHeader*>(frozen_->horizontalHeader());
  frozenHeader->Reserved = header_->Reserved;
  for (TvqBandHeader* h : {header_, frozenHeader})
    h->OnGroupDrop = [this, h](int logical, QPoint at) {
      TvqPropertyColumn* column = model_.Column(logical);
      if (!column || column->IsImages()) return;
      const QPoint inBox = groupBox_->mapFrom(this, h->mapTo(this, at));
      try {
        grid_.GroupBy(column, groupBox_->LevelAt(inBox.x()));
      } catch (...) {
        grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
      }
    };
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(this), static_cast<QAbstractItemView*>(frozen_)})
    connect(v, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
      if (model_.GroupAt(index.row())) ToggleGroupRow(index.row());
    });
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (resetting_ || logical >= frozenCount_) return;
    header_->resizeSection(logical, size);
  });
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, header_, &QHeaderView::sectionClicked);
  frozen_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(frozen_->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    emit header_->customContextMenuRequested(header_->mapFromGlobal(frozen_->horizontalHeader()->mapToGlobal(at)));
  });
  previous_ = grid_.OnLayoutChanged;
  grid_.OnLayoutChanged = [this] {
    if (previous_) previous_();
    if (model_.Typing && model_.ShownRows() == grid_.RowCount()) {
      // The editor stays open: only the values are shown again.
      if (model_.rowCount() > 0 && model_.columnCount() > 0)
        emit model_.dataChanged(model_.index(0, 0), model_.index(model_.rowCount() - 1, model_.columnCount() - 1));
      return;
    }
    if (!model_.Committing && !model_.Typing) return Reset();
    // The editor that commits is still open: the rows are taken again after it closed.
    if (std::exchange(resetQueued_, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          resetQueued_ = false;
          Reset();
        },
        Qt::QueuedConnection);
  };
  connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (resetting_) return;
    if (TvqPropertyColumn* c = model_.Column(logical)) c->Width = size;
    if (logical < frozenCount_) {
      frozen_->horizontalHeader()->resizeSection(logical, size);
      PlaceFrozen();
    }
  });
  // A column dragged next to a column of another band joins that band only
  // when it is its home band or the fixed band; otherwise it goes back.
  header_->setSectionsMovable(true);
  connect(header_, &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
    if (resetting_) return;
    TvqPropertyColumn* column = model_.Column(logical);
    const bool after = newVisual > 0;
    TvqPropertyColumn* neighbour = model_.Column(header_->logicalIndex(after ? newVisual - 1 : newVisual + 1));
    QMetaObject::invokeMethod(
        this,
        [this, column, neighbour, after] {
          if (column && neighbour && !column->IsImages() &&
              (neighbour->Band == column->Band || grid_.MoveColumnToBand(column, neighbour->Band))) {
            int at = grid_.IndexOf(neighbour);
            if (grid_.IndexOf(column) < at) --at;
            grid_.MoveColumn(column, after ? at + 1 : at);
          }
          Reset();
        },
        Qt::QueuedConnection);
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
          grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
        }
      });
    if (c && !c->IsImages()) {
      if (c->GroupIndex < 0)
        menu.addAction(QString::fromStdString(Translate("Group By This Column")),
                       [this, c] { grid_.GroupBy(c, 1 << 20); });
      else
        menu.addAction(QString::fromStdString(Translate("Remove from Grouping")), [this, c] { grid_.GroupBy(c, -1); });
      menu.addSeparator();
    }
    if (c && !c->IsImages()) {
      // The filter's value entries: all rows, the blanks, each distinct text.
      const auto guarded = [this](auto run) {
        return [this, run] {
          try {
            run();
          } catch (...) {
            grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
          }
        };
      };
      if (grid_.Filter().HasColumn(c))
        menu.addAction(QString::fromStdString(Translate("(All)")), guarded([this, c] { grid_.ClearColumnFilter(c); }));
      menu.addAction(QString::fromStdString(Translate("(Blanks)")), guarded([this, c] { grid_.FilterByValue(c, ""); }));
      for (const std::string& value : grid_.FilterValues(c))
        menu.addAction(QString::fromStdString(value), guarded([this, c, value] { grid_.FilterByValue(c, value); }));
      menu.addSeparator();
    }
    menu.addAction(QString::fromStdString(Translate("Customize...")), [this] { OpenCustomizationForm()->show(); });
    menu.exec(header_->mapToGlobal(at));
  });
  Reset();
}

TvqObjectGridView::~TvqObjectGridView() {
  grid_.OnLayoutChanged = previous_;
  grid_.OnCloseEditor = nullptr;
}

void TvqObjectGridView::Reset() {
  resetting_ = true;
  model_.Reset();
  // The grid's order is the view's: a section the user moved is put back,
  // the accepted move being in the grid's order already.
  for (int i = 0; header_->sectionsMoved() && i < header_->count(); ++i)
    if (header_->visualIndex(i) != i) header_->moveSection(header_->visualIndex(i), i);
  for (int i = 0; i < model_.columnCount(); ++i) header_->resizeSection(i, model_.Column(i)->Width);
  // The fixed and images bands come first in the model's columns.
  frozenCount_ = 0;
  while (TvqPropertyColumn* c = model_.Column(frozenCount_)) {
    if (!c->Band || !(c->Band->Fixed || c->Band->Images)) break;
    ++frozenCount_;
  }
  for (int i = 0; i < model_.columnCount(); ++i) {
    frozen_->setColumnHidden(i, i >= frozenCount_);
    if (i < frozenCount_) frozen_->horizontalHeader()->resizeSection(i, model_.Column(i)->Width);
  }
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  frozen_->setVisible(frozenCount_ > 0);
  // A group row is one cell across the row, in both views.
  clearSpans();
  frozen_->clearSpans();
  for (int r = 0; model_.columnCount() > 1 && !model_.Groups().empty() && r < model_.rowCount(); ++r)
    if (model_.GroupAt(r)) {
      setSpan(r, 0, 1, model_.columnCount());
      frozen_->setSpan(r, 0, 1, model_.columnCount());
    }
  groupBox_->update();
  PlaceFrozen();
  if (customization_) customization_->Refresh();
  ShowFocus();
  resetting_ = false;
}

void TvqObjectGridView::ShowFocus() {
  const int row = grid_.FocusedGroupPath().empty() ? model_.ModelRow(grid_.FocusedRow())
                                                   : model_.ModelRowOfGroup(grid_.FocusedGroupPath());
  const int section = model_.SectionOf(grid_.FocusedColumn());
  if (row >= 0 && selectionModel()) {
    const bool was = std::exchange(resetting_, true);
    selectionModel()->setCurrentIndex(model_.index(row, std::max(section, 0)), QItemSelectionModel::NoUpdate);
    resetting_ = was;
  }
}

void TvqObjectGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (resetting_ || !current.isValid()) return;
  bool moved;
  if (const TvqGridGroup* group = model_.GroupAt(current.row()))
    moved = grid_.FocusGroup(TvqGridGroup(*group));
  else
    moved = grid_.FocusCell(model_.DataRow(current.row()), model_.Column(current.column()));
  // Refused by OnCurrentObjectChanging: the grid's focus is shown again.
  if (!moved)
    QMetaObject::invokeMethod(
        this, [this] { ShowFocus(); }, Qt::QueuedConnection);
}

void TvqObjectGridView::ToggleGroupRow(int modelRow) {
  const TvqGridGroup* at = model_.GroupAt(modelRow);
  if (!at) return;
  const TvqGridGroup group = *at;  // the rows are taken again below
  if (!grid_.FocusGroup(group)) return;
  grid_.SetGroupExpanded(group, !grid_.GroupExpanded(group));
}

bool TvqObjectGridView::GroupRowKey(QKeyEvent* event) {
  const TvqGridGroup* group = model_.GroupAt(currentIndex().row());
  if (!group || event->modifiers() & ~Qt::KeypadModifier) return false;
  const int key = event->key();
  const bool open = key == Qt::Key_Right || key == Qt::Key_Plus;
  if (!open && key != Qt::Key_Left && key != Qt::Key_Minus) return false;
  if (grid_.GroupExpanded(*group) != open) ToggleGroupRow(currentIndex().row());
  return true;
}

TvqObjectGridCustomizationForm* TvqObjectGridView::OpenCustomizationForm() {
  if (!customization_) {
    customization_ = new TvqObjectGridCustomizationForm(grid_, this);
    customization_->setAttribute(Qt::WA_DeleteOnClose);
    customization_->OnShowBand = [this](TvqGridBand* band) { ShowBand(band); };
  }
  return customization_;
}

void TvqObjectGridView::ShowBand(const TvqGridBand* band) {
  for (int section = 0; section < model_.columnCount(); ++section)
    if (model_.Column(section)->Band == band) {
      scrollTo(model_.index(std::max(currentIndex().row(), 0), section));
      return;
    }
}

int TvqObjectGridView::FrozenWidth() const {
  int width = 0;
  for (int i = 0; i < frozenCount_; ++i) width += header_->sectionSize(i);
  return width;
}

void TvqObjectGridView::PlaceFrozen() {
  if (!frozen_) return;
  header_->Covered = FrozenWidth();
  groupBox_->setGeometry(frameWidth(), frameWidth(), width() - 2 * frameWidth(), header_->Reserved);
  groupBox_->raise();
  if (frozenCount_ == 0) return;
  frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                       viewport()->height() + header_->height());
  frozen_->horizontalHeader()->setFixedHeight(header_->height());
  frozen_->raise();
  groupBox_->raise();
}

void TvqObjectGridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozen();
}

void TvqObjectGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // A fixed cell is always in sight horizontally: scroll only vertically.
  if (index.column() >= frozenCount_) {
    QTableView::scrollTo(index, hint);
    // The scrolling part must not end under the fixed columns.
    const int under = FrozenWidth() - visualRect(index).left();
    if (under > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - under);
  } else {
    const int keep = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(keep);
  }
}

QModelIndex TvqObjectGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  if ((action == MoveLeft || action == MoveHome) && next.column() >= frozenCount_) {
    const int under = FrozenWidth() - visualRect(next).left();
    if (under > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - under);
  }
  return next;
}

void TvqObjectGridView::EnterAfterEdit() {
  const QModelIndex at = currentIndex();
  if (model_.GroupAt(at.row())) return ToggleGroupRow(at.row());
  grid_.FocusCell(model_.DataRow(at.row()), model_.Column(at.column()));
  if (!grid_.EnterPressed()) return;
  const QModelIndex next = model_.index(model_.ModelRow(grid_.FocusedRow()), model_.SectionOf(grid_.FocusedColumn()));
  if (!next.isValid()) return;  // inside a closed group
  setCurrentIndex(next);
  if (next.column() < frozenCount_)
    frozen_->edit(next);
  else
    edit(next);
}

void TvqObjectGridView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
    EnterAfterEdit();
    return;
  }
  if (GroupRowKey(event)) return;
  QTableView::keyPressEvent(event);
}

bool TvqObjectGridView::event(QEvent* event) {
  if (event->type() == QEvent::Type(QEvent::User + kObjectGridLayoutMessage)) {
    try {
      grid_.PostLayoutChange(static_cast<TvqInspectorMessage*>(event)->WParam != 0);
    } catch (...) {
      grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
    }
    return true;
  }
  if (event->type() == QEvent::Type(QEvent::User + kObjectGridStateMessage)) {
    viewport()->update();
    return true;
  }
  return QTableView::event(event);
}

void TvqObjectGridView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
  pressedAt_ = event->position().toPoint();
  QTableView::mousePressEvent(event);
}

void TvqObjectGridView::mouseMoveEvent(QMouseEvent* event) {
  if (!grid_.DragAutomatic || !pressed_ || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
    QTableView::mouseMoveEvent(event);
    return;
  }
  pressed_ = false;
  const QModelIndex at = indexAt(pressedAt_);
  TObject* object = grid_.RowObject(model_.DataRow(at.row()));
  if (!object) return;
  // The open cell editor keeps its value before the drag.
  if (QWidget* editor = indexWidget(currentIndex())) commitData(editor);
  closePersistentEditor(currentIndex());
  auto* drag = new QDrag(this);
  drag->setMimeData(new QMimeData);
  const QPixmap image = ObjectGridDragImage(grid_, object, model_.Images, font());
  if (!image.isNull()) drag->setPixmap(image);
  drag->exec(Qt::MoveAction | Qt::CopyAction);
}

QWidget* CreateObjectGridView(TvqObjectGrid& grid, QWidget* parent) { return new TvqObjectGridView(grid, parent); }

TObject* ObjectGridObjectAt(QWidget* view, int x, int y) {
  auto* grid = qobject_cast<TvqObjectGridView*>(view);
  if (!grid) return nullptr;
  const QModelIndex at = grid->indexAt(QPoint(x, y));
  return at.isValid() ? grid->Model().Grid().RowObject(grid->Model().DataRow(at.row())) : nullptr;
}

void SetObjectGridImages(QWidget* view, const std::vector<QPixmap>& images) {
  if (auto* grid = qobject_cast<TvqObjectGridView*>(view)) {
    grid->Model().Images = images;
    grid->viewport()->update();
  }
}

QPixmap ObjectGridDragImage(TvqObjectGrid& grid, TObject* object, const std::vector<QPixmap>& images,
                            const QFont& font) {
  if (!grid.OnGetObjectParams || !object) return {};
  std::string caption;
  int index = -1;
  grid.OnGetObjectParams(object, caption, index);
  const QPixmap* picture = index >= 0 && index < int(images.size()) ? &images[size_t(index)] : nullptr;
  const QFontMetrics metrics(font);
  const QString text = QString::fromStdString(caption);
  const int textLeft = picture ? picture->width() + 2 : 0;
  const int width = textLeft + metrics.horizontalAdvance(text);
  const int height = std::max(picture ? picture->height() : 0, metrics.height());
  if (width <= 0 || height <= 0) return {};
  QPixmap image(width, height);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    if (picture) painter.drawPixmap(0, (height - picture->height()) / 2, *picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(textLeft, (height - metrics.height()) / 2 + metrics.ascent(), text);
  }
  image.setMask(image.createMaskFromColor(Qt::white));
  return image;
}

// --- the group-by box -----------------------------------------------------------------

TvqGroupByBox::TvqGroupByBox(TvqObjectGrid& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setObjectName("vqGroupByBox");
  setAutoFillBackground(true);
}

QSize TvqGroupByBox::sizeHint() const { return {200, fontMetrics().height() + 12}; }

std::vector<QRect> TvqGroupByBox::EntryRects() const {
  std::vector<QRect> rects;
  int x = 6;
  for (TvqPropertyColumn* c : grid_.GroupedColumns()) {
    const int w = fontMetrics().horizontalAdvance(QString::fromStdString(c->Caption)) + 16;
    rects.emplace_back(x, 4, w, height() - 8);
    x += w + 12;
  }
  return rects;
}

int TvqGroupByBox::LevelAt(int x) const {
  int level = 0;
  for (const QRect& r : EntryRects())
    if (r.center().x() < x) ++level;
  return level;
}

void TvqGroupByBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid).lighter(150));
  const std::vector<TvqPropertyColumn*> grouped = grid_.GroupedColumns();
  if (grouped.empty()) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(Translate("Drag a column header here to group by that column")));
    return;
  }
  const std::vector<QRect> rects = EntryRects();
  for (size_t i = 0; i < rects.size() && i < grouped.size(); ++i) {
    QStyleOptionHeader entry;
    entry.initFrom(this);
    entry.rect = rects[i];
    entry.text = QString::fromStdString(grouped[i]->Caption);
    entry.textAlignment = Qt::AlignCenter;
    entry.position = QStyleOptionHeader::OnlyOneSection;
    if (dragging_ && int(i) == pressed_) entry.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_Header, &entry, &painter, this);
    if (i + 1 < rects.size()) {
      painter.setPen(palette().color(QPalette::Dark));
      const int y = rects[i].bottom() - 2;
      painter.drawLine(rects[i].right() - 4, rects[i].bottom() + 1, rects[i].right() - 4, y + 3);
      painter.drawLine(rects[i].right() - 4, y + 3, rects[i + 1].left(), y + 3);
    }
  }
  if (dragging_ && rect().contains(dragAt_)) {
    // Where the dragged entry would go.
    const int level = LevelAt(dragAt_.x());
    const int x = level < int(rects.size()) ? rects[size_t(level)].left() - 6 : rects.back().right() + 6;
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(x, 2, x, height() - 2);
  }
}

int TvqGroupByBox::EntryAt(QPoint at) const {
  const std::vector<QRect> rects = EntryRects();
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(at)) return int(i);
  return -1;
}

void TvqGroupByBox::Regroup(int entry, int level) {
  const std::vector<TvqPropertyColumn*> grouped = grid_.GroupedColumns();
  if (entry < 0 || entry >= int(grouped.size())) return;
  try {
    grid_.GroupBy(grouped[size_t(entry)], level);
  } catch (...) {
    grid_.Dialogs().RunModal(&ShowInspectorError, std::current_exception());
  }
}

void TvqGroupByBox::mouseDoubleClickEvent(QMouseEvent* event) {
  pressed_ = -1;
  dragging_ = false;
  Regroup(EntryAt(event->position().toPoint()), -1);
}

void TvqGroupByBox::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? EntryAt(event->position().toPoint()) : -1;
  pressedAt_ = event->position().toPoint();
  dragging_ = false;
}

void TvqGroupByBox::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ < 0) return;
  dragAt_ = event->position().toPoint();
  if (!dragging_ && (dragAt_ - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  setCursor(rect().contains(dragAt_) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
  update();
}

void TvqGroupByBox::mouseReleaseEvent(QMouseEvent* event) {
  const int entry = std::exchange(pressed_, -1);
  if (!std::exchange(dragging_, false) || entry < 0) return;
  unsetCursor();
  update();
  const QPoint at = event->position().toPoint();
  if (!rect().contains(at)) return Regroup(entry, -1);
  // The level counts the entries left of the drop, the dragged one among them.
  const int level = LevelAt(at.x());
  if (level != entry && level != entry + 1) Regroup(entry, level > entry ? level - 1 : level);
}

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
  connect(pcPages, &QTabWidget::currentChanged, this, [this] {
    if (grid_.OnCustomizationPageChange) grid_.OnCustomizationPageChange();
  });
  Columns->setMouseTracking(true);
  connect(Columns, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
    if (!OnShowBand) return;
    for (TvqPropertyColumn* c : grid_.Columns())
      if (c->Band && QString::fromStdString(c->Band->Caption + " :: " + c->Caption) == item->text())
        return OnShowBand(c->Band);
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
  if (grid_.LayoutUpdating()) return;
  Bands->clear();
  Columns->clear();
  for (const std::string& b : grid_.CustomizationBands()) Bands->addItem(QString::fromStdString(b));
  for (const std::string& c : grid_.CustomizationColumns()) Columns->addItem(QString::fromStdString(c));
}

QWidget* CreateObjectGridCustomizationForm(TvqObjectGrid& grid, QWidget* parent) {
  return new TvqObjectGridCustomizationForm(grid, parent);
}

}  // namespace vq
