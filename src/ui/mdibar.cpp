#include "ui/mdibar.h"

#include <QDragEnterEvent>
#include <QTimer>

#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QToolBar>

#include <algorithm>

#include "rtl/sysutils.h"

namespace vq {

TMDIBarLayout ArrangeMDIButtons(int n, int clientWidth, int clientHeight, int buttonSpace, int buttonHeight,
                                int maxButtonWidth, int scrollBarWidth) {
  TMDIBarLayout l;
  if (n <= 0) return l;
  const int slot = buttonSpace + kMDIBarMinButtonWidth;
  l.ScrollBarVisible = clientWidth < n * slot;
  const int w = std::max(0, clientWidth - (l.ScrollBarVisible ? scrollBarWidth : 0));
  // A bar narrower than one slot still shows one button per row.
  const int perRow = std::max(1, w / slot);
  l.Rows = 1;
  l.PerRow = n;
  if (perRow < n) {
    l.Rows = (n + perRow - 1) / perRow;
    l.PerRow = (n + l.Rows - 1) / l.Rows;
  }
  l.ScrollMax = l.Rows - 1;
  l.ButtonWidth = std::max(0, std::min(w / l.PerRow - buttonSpace, maxButtonWidth));
  l.Top = (clientHeight - buttonHeight) / 2;
  for (int i = 0; i < n; ++i) {
    const int row = i / l.PerRow, column = i % l.PerRow;
    l.Places.push_back({buttonSpace / 2 + column * (l.ButtonWidth + buttonSpace), row});
  }
  return l;
}

namespace {

// Checked before the bar becomes the owner's child.
QMainWindow* CheckedOwner(QMainWindow* owner) {
  if (!owner) throw Exception("Owner must be TForm");
  if (!qobject_cast<QMdiArea*>(owner->centralWidget())) throw Exception("FormStyle must be fsMDIForm");
  return owner;
}

}  // namespace

TMDIBar::TMDIBar(QMainWindow* owner)
    : QWidget(CheckedOwner(owner)), area_(qobject_cast<QMdiArea*>(owner->centralWidget())) {
  setObjectName("MDIBar");
  // Docked along the frame's bottom edge, as wide as the frame.
  auto* dock = new QToolBar(owner);
  dock->setObjectName("MDIBarDock");
  // The title names the bar in the frame's show/hide menu of its bars.
  dock->setWindowTitle(tr("Windows"));
  dock->setMovable(false);
  dock->setFloatable(false);
  dock->setContentsMargins(0, 0, 0, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  dock->addWidget(this);
  owner->addToolBar(Qt::BottomToolBarArea, dock);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->hide();
  connect(scroll_, &QScrollBar::valueChanged, this, &TMDIBar::ShowRow);
  minButtonHeight_ = std::max(22, fontMetrics().height() + 4);
  buttonHeight_ = minButtonHeight_;
  setFixedHeight(buttonHeight_ + 6);
  connect(area_, &QMdiArea::subWindowActivated, this, &TMDIBar::OnActivated);
  viewport_ = area_->viewport();
  viewport_->installEventFilter(this);
  for (QMdiSubWindow* w : area_->subWindowList()) AddButton(w);
}

TMDIBar::~TMDIBar() {
  if (viewport_) viewport_->removeEventFilter(this);
  for (auto* b : buttons_)
    if (b->Window()) b->Window()->removeEventFilter(this);
}

void TMDIBar::SetButtonSpace(int value) {
  buttonSpace_ = std::clamp(value, 0, 20);
  Arrange();
}

void TMDIBar::SetButtonHeight(int value) {
  buttonHeight_ = std::max(value, minButtonHeight_);
  setFixedHeight(buttonHeight_ + 6);
  Arrange();
}

void TMDIBar::SetMaxButtonWidth(int value) {
  maxButtonWidth_ = value <= 20 ? 21 : value;
  Arrange();
}

void TMDIBar::SetWindowMenu(QMenu* menu) {
  for (QAction* a : menuActions_) delete a;
  menuActions_.clear();
  windowMenu_ = menu;
  if (menu)
    connect(menu, &QObject::destroyed, this, [this] {
      windowMenu_ = nullptr;
      menuActions_.clear();
    });
  RebuildWindowMenu();
}

TMDIButton* TMDIBar::ButtonOf(QMdiSubWindow* window) const {
  for (auto* b : buttons_)
    if (b->Window() == window) return b;
  return nullptr;
}

TMDIButton* TMDIBar::PressedButton() const {
  for (auto* b : buttons_)
    if (b->isChecked()) return b;
  return nullptr;
}

void TMDIBar::AddButton(QMdiSubWindow* window) {
  if (!window || ButtonOf(window)) return;
  auto* b = new TMDIButton(this, window);
  buttons_.push_back(b);
  window->installEventFilter(this);
  // Found by its button: the window is a bare QWidget by the time it says it is destroyed.
  const void* key = window;
  connect(window, &QObject::destroyed, b, [this, b, key] { DropButton(b, key); });
  b->show();
  Arrange();
  RebuildWindowMenu();
}

void TMDIBar::RemoveButton(QMdiSubWindow* window) {
  if (TMDIButton* b = ButtonOf(window)) DropButton(b, window);
}

void TMDIBar::DropButton(TMDIButton* b, const void* window) {
  auto it = std::find(buttons_.begin(), buttons_.end(), b);
  if (it == buttons_.end()) return;
  buttons_.erase(it);
  if (lastActive_ == window) lastActive_ = nullptr;
  b->deleteLater();
  b->hide();
  Arrange();
  RebuildWindowMenu();
}

void TMDIBar::ShowForm(QWidget* form) {
  for (auto* b : buttons_) {
    if (b->Window()->widget() == form || b->Window() == form) {
      b->Activate();
      return;
    }
  }
  if (form) {
    form->show();
    form->setFocus();
  }
}

QWidget* TMDIBar::FindFormByHandle(QMdiSubWindow* window) const {
  TMDIButton* b = ButtonOf(window);
  return b ? b->Window()->widget() : nullptr;
}

void TMDIBar::Arrange() {
  layout_ = ArrangeMDIButtons(ButtonCount(), width(), height(), buttonSpace_, buttonHeight_, maxButtonWidth_,
                              scroll_->sizeHint().width());
  if (buttons_.empty()) {
    scroll_->hide();
    scroll_->setMaximum(0);
    return;
  }
  scroll_->setVisible(layout_.ScrollBarVisible);
  scroll_->setGeometry(width() - scroll_->sizeHint().width(), 0, scroll_->sizeHint().width(), height());
  scroll_->setMaximum(layout_.ScrollMax);
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Row = layout_.Places[i].Row;
  ShowRow(scroll_->value());
}

void TMDIBar::ShowRow(int row) {
  for (size_t i = 0; i < buttons_.size() && i < layout_.Places.size(); ++i) {
    const auto& p = layout_.Places[i];
    buttons_[i]->setGeometry(p.X, p.Row == row ? layout_.Top : -buttonHeight_, layout_.ButtonWidth, buttonHeight_);
  }
}

void TMDIBar::RebuildWindowMenu() {
  if (!windowMenu_) return;
  for (QAction* a : menuActions_) delete a;
  menuActions_.clear();
  for (int i = 0; i < ButtonCount() && i < 9; ++i) {
    TMDIButton* b = buttons_[i];
    QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(b->text()));
    a->setCheckable(true);
    a->setChecked(b->isChecked());
    connect(a, &QAction::triggered, b, [b] {
      if (!b->isChecked()) b->Activate();
    });
    menuActions_.push_back(a);
  }
}

bool TMDIBar::AskDeactivate(TMDIButton* target) {
  TMDIButton* pressed = PressedButton();
  if (!OnDeactivateQuery || !pressed || pressed == target || !pressed->MayDeactivate) return true;
  bool may = true;
  OnDeactivateQuery(pressed->Window(), may);
  pressed->MayDeactivate = may;
  return may;
}

void TMDIBar::OnActivated(QMdiSubWindow* window) {
  if (window && !ButtonOf(window)) AddButton(window);
  QMdiSubWindow* previous = lastActive_;
  if (window == previous) return;
  // A click inside another child: the owner may keep the active window.
  if (window && previous && previous->isVisible() && !buttonActivating_ && !AskDeactivate(ButtonOf(window))) {
    if (TMDIButton* pressed = ButtonOf(previous)) pressed->MayDeactivate = true;
    area_->setActiveSubWindow(previous);
    return;
  }
  for (auto* b : buttons_) b->setChecked(b->Window() == window);
  for (size_t i = 0; i < menuActions_.size(); ++i) menuActions_[i]->setChecked(buttons_[i]->isChecked());
  lastActive_ = window;
  if (OnMDIChange) OnMDIChange(window, previous);
}

void TMDIBar::HideActive() {
  TMDIButton* pressed = PressedButton();
  if (!pressed) return;
  pressed->HiddenByMinimize = true;
  pressed->Window()->hide();
  pressed->setChecked(false);
  for (auto* b : buttons_) {
    if (!b->HiddenByMinimize) {
      b->Activate();
      return;
    }
  }
  lastActive_ = nullptr;
  area_->setActiveSubWindow(nullptr);
}

void TMDIBar::MinimizeAll() {
  for (auto* b : buttons_) {
    if (HideOnMinimize) {
      b->Window()->showNormal();
      b->HiddenByMinimize = true;
      b->Window()->hide();
      b->setChecked(false);
    } else {
      b->Window()->showMinimized();
    }
  }
  if (HideOnMinimize) {
    lastActive_ = nullptr;
    area_->setActiveSubWindow(nullptr);
  }
}

void TMDIBar::CloseAll() {
  std::vector<QMdiSubWindow*> windows;
  for (auto* b : buttons_) windows.push_back(b->Window());
  for (auto* w : windows) w->close();
}

void TMDIBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

bool TMDIBar::eventFilter(QObject* watched, QEvent* event) {
  if (viewport_ && watched == viewport_) {
    if (event->type() == QEvent::ChildPolished)
      if (auto* w = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child())) AddButton(w);
    return false;
  }
  auto* window = qobject_cast<QMdiSubWindow*>(watched);
  TMDIButton* b = window ? ButtonOf(window) : nullptr;
  if (!b) return false;
  switch (event->type()) {
    case QEvent::WindowTitleChange: {
      b->setText(window->windowTitle());
      b->setToolTip(window->windowTitle());
      RebuildWindowMenu();
      break;
    }
    case QEvent::WindowIconChange:
      b->update();
      break;
    case QEvent::WindowStateChange:
      // A minimised window is hidden instead and comes back by its button.
      if (HideOnMinimize && window->isMinimized() && b->isChecked()) {
        window->showNormal();
        HideActive();
      }
      break;
    default:
      break;
  }
  return false;
}

TMDIButton::TMDIButton(TMDIBar* bar, QMdiSubWindow* window)
    : QToolButton(bar), bar_(bar), window_(window), hoverTimer_(new QTimer(this)) {
  setCheckable(true);
  setAcceptDrops(true);
  hoverTimer_->setSingleShot(true);
  hoverTimer_->setInterval(kHoverDelayMs);
  connect(hoverTimer_, &QTimer::timeout, this, &TMDIButton::HoverTimerFired);
  setText(window->windowTitle());
  setToolTip(window->windowTitle());
  setFocusPolicy(Qt::NoFocus);
}

void TMDIButton::Activate() {
  if (!bar_->AskDeactivate(this)) {
    // Vetoed: the next attempt asks again.
    if (TMDIButton* pressed = bar_->PressedButton()) pressed->MayDeactivate = true;
    setChecked(false);
    return;
  }
  if (HiddenByMinimize) {
    HiddenByMinimize = false;
    window_->show();
  }
  if (window_->isMinimized()) window_->showNormal();
  bar_->buttonActivating_ = true;
  bar_->area_->setActiveSubWindow(window_);
  bar_->buttonActivating_ = false;
  window_->raise();
}

bool TMDIButton::HoverTimerActive() const { return hoverTimer_->isActive(); }

void TMDIButton::HoverTimerFired() {
  hoverTimer_->stop();
  if (dragInside_ && window_) Activate();
}

void TMDIButton::dragEnterEvent(QDragEnterEvent* event) {
  if (isChecked()) return QToolButton::dragEnterEvent(event);
  event->acceptProposedAction();  // for hovering only; nothing is dropped here
  dragInside_ = true;
  TMDIButton* pressed = bar_->PressedButton();
  if (!pressed || pressed->MayDeactivate) hoverTimer_->start();
}

void TMDIButton::dragMoveEvent(QDragMoveEvent* event) {
  if (dragInside_) event->acceptProposedAction();
}

void TMDIButton::dragLeaveEvent(QDragLeaveEvent* event) {
  dragInside_ = false;
  hoverTimer_->stop();
  QToolButton::dragLeaveEvent(event);
}

void TMDIButton::dropEvent(QDropEvent* event) {
  dragInside_ = false;
  hoverTimer_->stop();
  event->ignore();
}

void TMDIButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
    Activate();
    return;
  }
  QToolButton::mousePressEvent(event);
}

void TMDIButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton option;
  option.initFrom(this);
  const bool pushed = isChecked() || isDown();
  option.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
  const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const int shift = pushed ? 1 : 0;
  const QIcon icon = window_->windowIcon();
  const int iconLeft = inner.left() + 1;
  if (!icon.isNull()) icon.paint(&p, QRect(iconLeft, inner.center().y() - 8 + shift, 16, 16));
  QFont f = font();
  f.setBold(isChecked());
  p.setFont(f);
  const QRect textRect(iconLeft + 19, inner.top() + shift, std::max(0, inner.right() - iconLeft - 17), inner.height());
  p.setClipRect(QRect(iconLeft + 17, inner.top(), std::max(0, inner.right() - iconLeft - 17), inner.height()));
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

}  // namespace vq
