#include "widgets.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <limits>

namespace vq::scenario {

namespace {

// Top windows in the order they showed, last shown last.
std::vector<QPointer<QWidget>>& ShownWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

bool IsPopup(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Drawer;
}

// An input a user types into; the line edit inside a combo box or spin box is the box's.
bool IsInput(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w))
    return !qobject_cast<QComboBox*>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget());
  return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
         qobject_cast<QPlainTextEdit*>(w);
}

QString OneLine(QString text) {
  text.replace(QLatin1Char('\r'), QString());
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.simplified();
}

}  // namespace

QString Plain(const QString& caption) {
  QString plain;
  plain.reserve(caption.size());
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) {
      plain += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
      plain += QLatin1Char('&');
      ++i;
    }
  }
  plain = plain.trimmed();
  for (const QString& tail : {QStringLiteral("..."), QStringLiteral("\u2026"), QStringLiteral(":")})
    if (plain.endsWith(tail)) plain.chop(tail.size());
  return plain.trimmed();
}

bool Reads(const QString& shown, const QString& wanted) { return Plain(shown) == Plain(wanted); }

void NoteWindowShown(QWidget* window) {
  if (window == nullptr || !window->isWindow() || IsPopup(window)) return;
  auto& windows = ShownWindows();
  std::erase_if(windows, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
  windows.emplace_back(window);
}

namespace {
int gModalShows = 0;
}  // namespace

int ModalShows() { return gModalShows; }
void NoteModalShown() { ++gModalShows; }

QMainWindow* MainFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<QMainWindow*>(w); frame != nullptr && frame->isVisible()) return frame;
  return nullptr;
}

QWidget* ActiveWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* last = nullptr;
  for (const QPointer<QWidget>& w : ShownWindows())
    if (!w.isNull() && w->isVisible()) last = w;
  if (last == nullptr) last = MainFrame();
  if (auto* frame = qobject_cast<QMainWindow*>(last)) {
    if (auto* area = frame->findChild<QMdiArea*>()) {
      QMdiSubWindow* sub = area->currentSubWindow();
      if (sub == nullptr) {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = order.rbegin(); it != order.rend() && sub == nullptr; ++it)
          if ((*it)->isVisible()) sub = *it;
      }
      if (sub != nullptr && sub->widget() != nullptr) return sub->widget();
    }
  }
  return last;
}

QString TitleOf(QWidget* window) {
  if (window == nullptr) return {};
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return OneLine(sub->windowTitle());
  return OneLine(window->window()->windowTitle());
}

QString DialogText(QWidget* dialog) {
  QString text;
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    text = box->text();
    if (!box->informativeText().isEmpty()) text += QLatin1Char(' ') + box->informativeText();
  } else {
    QStringList labels;
    for (QLabel* label : Visible<QLabel>(dialog))
      if (!label->text().trimmed().isEmpty()) labels << Plain(label->text());
    text = labels.join(QLatin1Char(' '));
  }
  return TitleOf(dialog) + QStringLiteral(": ") + OneLine(text);
}

QAbstractButton* FindButton(QWidget* window, const QString& caption, QAbstractButton** disabled) {
  for (QAbstractButton* button : Visible<QAbstractButton>(window)) {
    // A tool button that shows an action reads as the action.
    auto* tool = qobject_cast<QToolButton*>(button);
    const QString text = button->text().isEmpty() && tool != nullptr && tool->defaultAction()
                             ? tool->defaultAction()->text()
                             : button->text();
    if (!Reads(text, caption)) continue;
    if (button->isEnabled()) return button;
    if (disabled != nullptr) *disabled = button;
  }
  return nullptr;
}

QWidget* FindField(QWidget* window, const QString& caption) {
  std::vector<QWidget*> inputs;
  for (QWidget* w : Visible<QWidget>(window))
    if (IsInput(w) && w->isEnabled()) inputs.push_back(w);
  for (QWidget* w : inputs)
    if (auto* line = qobject_cast<QLineEdit*>(w); line != nullptr && Reads(line->placeholderText(), caption)) return w;
  // A field without a label of its own (a bar's combo) is named by its hint.
  for (QWidget* w : inputs)
    if (Reads(w->toolTip(), caption)) return w;
  for (QLabel* label : Visible<QLabel>(window)) {
    if (!Reads(label->text(), caption)) continue;
    if (QWidget* buddy = label->buddy(); buddy != nullptr && buddy->isVisible() && buddy->isEnabled()) return buddy;
    const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
    QWidget* right = nullptr;
    QWidget* below = nullptr;
    int rightDistance = std::numeric_limits<int>::max(), belowDistance = std::numeric_limits<int>::max();
    for (QWidget* w : inputs) {
      const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
      if (r.left() >= at.center().x() && r.top() < at.bottom() && r.bottom() > at.top() &&
          r.left() - at.right() < rightDistance) {
        rightDistance = r.left() - at.right();
        right = w;
      } else if (r.top() >= at.center().y() && r.left() < at.right() && r.right() > at.left() &&
                 r.top() - at.bottom() < belowDistance) {
        belowDistance = r.top() - at.bottom();
        below = w;
      }
    }
    if (right != nullptr) return right;
    if (below != nullptr) return below;
  }
  return nullptr;
}

QTreeView* Inspector(QWidget* window) {
  for (QTreeView* view : Visible<QTreeView>(window))
    if (!qobject_cast<QTreeWidget*>(view)) return view;
  return nullptr;
}

QModelIndex FindRow(const QAbstractItemModel& model, const QString& caption, const QModelIndex& parent) {
  // Level by level: a row of the item ("Form") before a sub-row of the same
  // caption under an earlier row ("Flags" > "Form").
  std::vector<QModelIndex> level{parent};
  while (!level.empty()) {
    std::vector<QModelIndex> next;
    for (const QModelIndex& above : level)
      for (int r = 0; r < model.rowCount(above); ++r) {
        const QModelIndex cell = model.index(r, 0, above);
        if (Reads(cell.data(Qt::DisplayRole).toString(), caption)) return cell;
        if (model.hasChildren(cell)) next.push_back(cell);
      }
    level = std::move(next);
  }
  // "Band/Row": a row under the row that reads as the band (two rows of one caption).
  if (const qsizetype slash = caption.indexOf(QLatin1Char('/')); slash > 0)
    if (const QModelIndex band = FindRow(model, caption.left(slash), parent); band.isValid())
      return FindRow(model, caption.mid(slash + 1), band);
  return {};
}

QAction* FindAction(QWidget* window, const QString& caption) {
  if (window == nullptr) return nullptr;
  QAction* fallback = nullptr;
  QList<QAction*> actions = window->findChildren<QAction*>();
  for (QWidget* w : window->findChildren<QWidget*>()) actions += w->actions();
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible() || !Reads(action->text(), caption)) continue;
    for (QObject* shown : action->associatedObjects())
      if (auto* widget = qobject_cast<QWidget*>(shown);
          widget != nullptr && !qobject_cast<QMenu*>(widget) && widget->isVisible())
        return action;
    if (fallback == nullptr) fallback = action;
  }
  return fallback;
}

void PrepareMenu(QMenu* menu) { emit menu->aboutToShow(); }

QStringList MenuPaths(QMainWindow* frame, bool all) {
  QStringList paths;
  if (frame == nullptr) return paths;
  std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& actions,
                                                                         const QString& prefix) {
    for (QAction* action : actions) {
      if (action->isSeparator() || !action->isVisible() || Plain(action->text()).isEmpty()) continue;
      if (!all && !action->isEnabled()) continue;
      const QString path = prefix + Plain(action->text());
      if (QMenu* menu = action->menu()) {
        PrepareMenu(menu);
        walk(menu->actions(), path + QLatin1Char('/'));
      } else {
        paths << path;
      }
    }
  };
  walk(frame->menuBar()->actions(), QString());
  return paths;
}

}  // namespace vq::scenario
