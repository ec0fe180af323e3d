#include "states.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include "agent.h"
#include "designers.h"
#include "widgets.h"

namespace vq::scenario {

std::string Enabled(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  const QString caption = Q(call.Rest());
  // An action (a tool button, a menu entry) first, as "action" finds it, else a button.
  if (QAction* action = FindAction(window, caption)) return action->isEnabled() ? "OK enabled" : "OK disabled";
  QAbstractButton* disabled = nullptr;
  if (FindButton(window, caption, &disabled) != nullptr) return "OK enabled";
  if (disabled != nullptr) return "OK disabled";
  return call.NotYet("no action or button \"" + call.Rest() + "\" in " + Window(window));
}

std::string Editable(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  const QModelIndex row = FindRow(*view->model(), Q(call.Rest()));
  if (!row.isValid()) return call.NotYet("no row \"" + call.Rest() + "\" in the inspector of " + Window(window));
  // The flag the view draws a value by: grey where it takes none.
  return (row.siblingAtColumn(1).flags() & Qt::ItemIsEditable) ? "OK editable" : "OK read-only";
}

std::string Current(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  const QModelIndex row = FindRow(*view->model(), Q(call.Rest()));
  if (!row.isValid()) return call.NotYet("no row \"" + call.Rest() + "\" in the inspector of " + Window(window));
  const QModelIndex cell = row.siblingAtColumn(1);
  view->scrollTo(cell);
  // The value cell clicked: the row becomes current and opens its editor
  // where it has one, as under the user's click; nothing is typed.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
  return call.Then(
      [view = QPointer<QTreeView>(view), caption = Q(call.Rest())](std::string& missing) -> std::optional<std::string> {
        missing = "the row \"" + S(caption) + "\" is not current";
        if (view.isNull() || !Reads(view->currentIndex().siblingAtColumn(0).data().toString(), caption))
          return std::nullopt;
        return "OK";
      });
}

std::string ClickAt(TAgentCall& call) {
  const QStringList parts = Q(call.Rest()).split(QLatin1Char(','));
  bool x = false, y = false;
  const QPoint at = parts.size() == 2 ? QPoint(parts[0].trimmed().toInt(&x), parts[1].trimmed().toInt(&y)) : QPoint();
  if (!x || !y) return "ERR usage: click <x>,<y>";
  QWidget* window = ActiveWindow();
  QWidget* canvas = Canvas(window);
  if (canvas == nullptr) return call.NotYet("no canvas in " + Window(window));
  // The pixel counted from the canvas's corner, on whatever the window shows
  // there: the canvas, or beside it a bar of drawn buttons.
  const QPoint inWindow = canvas->mapTo(window, at);
  QWidget* under = window->childAt(inWindow);
  if (under == nullptr) return "ERR nothing at " + call.Rest() + " in " + Window(window);
  QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(window, inWindow));
  return "OK";
}

}  // namespace vq::scenario
