#include "designers/devices/deviceview.h"

#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/system/errors.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "designers/devices/devicetemplates.h"
#include "designers/devices/driverlistwindow.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/qtext.h"

namespace vq {

namespace {

constexpr int kRowHeight = 20;
constexpr int kIndent = 16;
// Colours of the slot icons by index (chain, COM, 40000, drawer, 100000,
// 200000, unknown).
const QColor kIconColours[] = {QColor(0, 128, 128), QColor(0, 0, 192),  QColor(128, 0, 128), QColor(160, 96, 0),
                               QColor(0, 128, 0),   QColor(96, 96, 96), QColor(192, 0, 0)};

}  // namespace

// The grid: rows drawn from the model, drags out, drops in.
class TDeviceTreeGrid : public QWidget {
 public:
  TDeviceTreeGrid(TfmDrivers& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("egDrivers");
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kRowHeight * 4);
  }

  QSize sizeHint() const override { return {320, std::max(4, form_.Model().RowCount()) * kRowHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    TDeviceTreeModel& model = form_.Model();
    for (int32_t row = 0; row < model.RowCount(); ++row) DrawRow(p, row, *model.RowNode(row));
  }

  void mousePressEvent(QMouseEvent* event) override {
    const int32_t row = int32_t(event->position().y()) / kRowHeight;
    if (event->button() == Qt::LeftButton) {
      if (form_.Model().SelectRow(row)) pressAt_ = event->position().toPoint();
      form_.UpdateActions();
      update();
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || pressAt_.isNull()) return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplicationDragDistance()) return;
    pressAt_ = {};
    THardNode* node = form_.Model().SelectedNode();
    if (node == nullptr) return;
    CurrentDragContainer() = std::make_unique<TCoreDragContainer>(*node, &form_.Model());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kModuleMimeType, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    CurrentDragContainer().reset();
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!event->mimeData()->hasFormat(kModuleMimeType) || CurrentDragContainer() == nullptr) return;
    form_.Model().DragEnter(*CurrentDragContainer());
    event->acceptProposedAction();
    update();
  }

  void dragMoveEvent(QDragMoveEvent* event) override {
    if (form_.Model().DragOver(int32_t(event->position().y()) / kRowHeight))
      event->acceptProposedAction();
    else
      event->ignore();
  }

  void dragLeaveEvent(QDragLeaveEvent*) override {
    form_.Model().DragLeave();
    update();
  }

  void dropEvent(QDropEvent* event) override {
    if (CurrentDragContainer() == nullptr) return;
    try {
      form_.Model().Drop(*CurrentDragContainer(), int32_t(event->position().y()) / kRowHeight);
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
    form_.Model().DragLeave();
    event->acceptProposedAction();
    form_.RefreshView();
  }

 private:
  static int QApplicationDragDistance() { return 6; }

  void DrawRow(QPainter& p, int32_t row, const THardNode& node) {
    const int top = row * kRowHeight;
    const int middle = top + kRowHeight / 2;
    p.setPen(Qt::gray);
    if (node.Level > 0) {
      const int x = kIndent * node.Level;
      p.drawLine(x - 6, middle, x, middle);
      p.drawLine(x - 6, top, x - 6, node.IsLast() ? middle : top + kRowHeight);
      for (const THardNode* up = node.Host; up != nullptr && up->Level > 0; up = up->Host)
        if (!up->IsLast()) p.drawLine(kIndent * up->Level - 6, top, kIndent * up->Level - 6, top + kRowHeight);
    }
    int x = kIndent * node.Level + 2;
    p.setPen(Qt::black);
    if (const int32_t index = TDeviceTreeModel::ShownSlotIndex(node)) {
      const QString text = QString::number(index);
      p.drawText(x, top, 40, kRowHeight, Qt::AlignVCenter, text);
      x += p.fontMetrics().horizontalAdvance(text) + 2;
    }
    const int32_t icon = TDeviceTreeModel::SlotIcon(node);
    if (icon >= 0) {
      p.fillRect(x, middle - 6, 12, 12, kIconColours[icon]);
      x += 13;
    }
    const QString text = QString::fromStdString(TDeviceTreeModel::RowText(node));
    const QRect cell(x, top + 1, p.fontMetrics().horizontalAdvance(text) + 5, kRowHeight - 2);
    const bool selected = form_.Model().SelectedNode() == &node;
    if (selected && hasFocus()) {
      p.fillRect(cell, palette().highlight());
      p.setPen(palette().highlightedText().color());
    } else if (selected) {
      p.fillRect(cell, QColor(192, 192, 192));
    }
    p.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignVCenter, text);
    if (selected && hasFocus()) p.drawRect(cell.adjusted(0, 0, -1, -1));
    if (form_.Model().ShowsDropIcon(row)) {
      p.setPen(node.HasModule() ? Qt::darkRed : Qt::darkGreen);
      const int right = width() - 3 - 12;
      p.drawText(right, top, 12, kRowHeight, Qt::AlignCenter, node.HasModule() ? "\u21c4" : "\u2190");
    }
  }

  TfmDrivers& form_;
  QPoint pressAt_;
};

TfmDrivers::TfmDrivers(QWidget* parent)
    : QWidget(parent),
      ownModel_(std::make_unique<TDeviceTreeModel>(ProgramDialogs(), ProgramServerCalls())),
      model_(ownModel_.get()) {
  Build();
}

TfmDrivers::TfmDrivers(TDeviceTreeModel& model, QWidget* parent) : QWidget(parent), model_(&model) { Build(); }

void TfmDrivers::Build() {
  setObjectName("fmDrivers");
  grid_ = new TDeviceTreeGrid(*this, this);
  auto* bar = bar_ = new QToolBar(this);
  bar->setObjectName("bmTools");
  auto add = [&](const char* name, const char* caption) {
    auto* action = new QAction(Tr(caption), this);
    action->setObjectName(name);
    bar->addAction(action);
    grid_->addAction(action);
    return action;
  };
  aDrvList_ = add("aDrvList", "Driver &List ...");
  aDelDev_ = add("aDelDev", "&Delete");
  aCopyDev_ = add("aCopyDev", "&Copy");
  aPasteDev_ = add("aPasteDev", "&Paste");
  aUsingList_ = add("aUsingList", "&Usage list...");
  BuildTemplateMenus(bar);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(grid_, 1);

  auto guarded = [this](auto change) {
    return [this, change] {
      try {
        change();
      } catch (const Exception& e) {
        ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
      }
      RefreshView();
    };
  };
  connect(aDrvList_, &QAction::triggered, this, guarded([this] { ShowDriverList(); }));
  connect(aDelDev_, &QAction::triggered, this, guarded([this] { model_->Delete(); }));
  connect(aCopyDev_, &QAction::triggered, this, guarded([this] { model_->Copy(); }));
  connect(aPasteDev_, &QAction::triggered, this, guarded([this] { model_->Paste(); }));
  connect(aUsingList_, &QAction::triggered, this, guarded([this] {
            if (model_->CanViewUsingList()) model_->Events.OnViewUsingList();
          }));
  UpdateActions();
}

TfmDrivers::~TfmDrivers() { ForgetDriverListFilterOf(model_); }

QWidget* TfmDrivers::Grid() const { return grid_; }

void TfmDrivers::RefreshView() {
  UpdateActions();
  grid_->updateGeometry();
  grid_->update();
}

void TfmDrivers::UpdateActions() {
  aDelDev_->setEnabled(model_->CanDelete());
  aCopyDev_->setEnabled(model_->CanCopy());
  aPasteDev_->setEnabled(model_->CanPaste());
  aUsingList_->setEnabled(model_->CanViewUsingList());
  saveMenuAction_->setEnabled(model_->CanUseTemplates());
  loadMenuAction_->setEnabled(model_->CanUseTemplates());
}

void TfmDrivers::BuildTemplateMenus(QToolBar* bar) {
  auto submenu = [&](const char* name, const char* caption, QMenu*& menu) {
    menu = new QMenu(Tr(caption), this);
    menu->setObjectName(name);
    QAction* action = menu->menuAction();
    action->setObjectName(name);
    bar->addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
      button->setPopupMode(QToolButton::InstantPopup);
    grid_->addAction(action);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateTemplateActions(menu); });
    return action;
  };
  saveMenuAction_ = submenu("bsiSaveSettings", "&Save Settings", saveMenu_);
  loadMenuAction_ = submenu("bsiLoadSettings", "&Load Settings", loadMenu_);
  saveMenuIndex_ = int32_t(bar->actions().indexOf(saveMenuAction_));
  loadMenuIndex_ = int32_t(bar->actions().indexOf(loadMenuAction_));

  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(new QLabel(Tr("Template:"), box));
  templateEdit_ = new QLineEdit(box);
  templateEdit_->setObjectName("bbNewAlias");
  templateEdit_->setToolTip(Tr("Template"));
  row->addWidget(templateEdit_);
  connect(templateEdit_, &QLineEdit::returnPressed, this, [this] { TemplateTyped(); });
  templateAction_ = new QWidgetAction(this);
  templateAction_->setObjectName("bbNewAliasItem");
  templateAction_->setDefaultWidget(box);

  // The list is read at creation when a server is there to answer.
  if (model_->TemplatesReachable()) {
    try {
      model_->ReadTemplateNames();
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  }
  RebuildTemplateActions();
}

void TfmDrivers::RebuildTemplateActions() {
  const std::vector<std::string>& lines = DeviceTemplateNames();
  for (QMenu* menu : {saveMenu_, loadMenu_}) {
    const bool save = menu == saveMenu_;
    const int32_t menuIndex = save ? saveMenuIndex_ : loadMenuIndex_;
    // The template edit is the window's own and survives the clear.
    menu->clear();
    auto* none = new QAction(Tr("None Available"), menu);
    none->setObjectName("aNoneAvail");
    none->setEnabled(false);
    menu->addAction(none);
    QAction* firstNamed = nullptr;
    bool previousNamed = true;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const bool named = line.find(':') != std::string::npos;
      auto* action = new QAction(QString::fromStdString(line), menu);
      action->setObjectName(QString::fromStdString(Format("DefActn%.4x%.4x", {menuIndex, int32_t(i)})));
      action->setProperty("tag", menuIndex * 65536 + int32_t(i));
      action->setData(QString::fromStdString(line));
      // Defaults at the top, named templates at the end; a default after a
      // default begins no group, a named one after a default does.
      if (named) {
        if (!previousNamed) menu->addSeparator();
        menu->addAction(action);
        if (firstNamed == nullptr) firstNamed = action;
      } else {
        menu->insertAction(firstNamed, action);
      }
      previousNamed = named;
      connect(action, &QAction::triggered, this, [this, save, line] {
        try {
          if (save)
            model_->SaveTemplate(line);
          else
            model_->LoadTemplate(line);
        } catch (const Exception& e) {
          ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
        }
        RefreshView();
      });
    }
    if (save) {
      menu->addSeparator();
      menu->addAction(templateAction_);
    }
  }
}

void TfmDrivers::UpdateTemplateActions(QMenu* menu) {
  const THardNode* node = model_->SelectedNode();
  QAction* none = nullptr;
  bool anyShown = false;
  for (QAction* action : menu->actions()) {
    if (action->objectName() == "aNoneAvail") none = action;
    if (!action->objectName().startsWith("DefActn")) continue;
    const std::optional<std::string> caption = DeviceTemplateCaption(action->data().toString().toStdString(), node);
    action->setVisible(caption.has_value());
    action->setEnabled(model_->CanUseTemplates());
    if (!caption) continue;
    action->setText(QString::fromStdString(*caption));
    anyShown = true;
  }
  if (none != nullptr) none->setVisible(!anyShown);
}

void TfmDrivers::TemplateTyped() {
  if (templateEditing_) return;
  templateEditing_ = true;
  ScopeExit done([this] { templateEditing_ = false; });
  const std::string text = templateEdit_->text().toStdString();
  try {
    if (model_->SaveTypedTemplate(text)) {
      templateEdit_->clear();
      RebuildTemplateActions();
    }
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmDrivers::ShowDriverList() {
  model_->LoadReferenceModules();
  TDeviceTreeModel* model = model_;
  TCashDriversForm* window = DriverListWindow([model](TWModDescript* d) { return model->AcceptsModule(d); }, model);
  window->show();
  window->raise();
}

}  // namespace vq
