#include "designers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include "agent.h"
#include "widgets.h"

namespace vq::scenario {

QWidget* Canvas(QWidget* window) {
  QWidget* canvas = nullptr;
  int largest = -1;
  for (QScrollArea* area : Visible<QScrollArea>(window)) {
    QWidget* shown = area->widget();
    if (shown == nullptr || !shown->isVisible()) continue;
    const int size = area->viewport()->width() * area->viewport()->height();
    if (size > largest) {
      largest = size;
      canvas = shown;
    }
  }
  return canvas;
}

namespace {

// "x,y" read as a point.
bool ReadPoint(const std::string& text, QPoint& point) {
  const QStringList parts = Q(text).split(QLatin1Char(','));
  if (parts.size() != 2) return false;
  bool x = false, y = false;
  point = QPoint(parts[0].trimmed().toInt(&x), parts[1].trimmed().toInt(&y));
  return x && y;
}

std::string Text(QPoint point) { return std::to_string(point.x()) + "," + std::to_string(point.y()); }

// The widget a pointer at that pixel of the canvas is over: the canvas or
// the component drawn there (a form's button is a widget of its own).
QWidget* Under(QWidget* canvas, QPoint at) {
  QWidget* child = canvas->childAt(at);
  return child != nullptr ? child : canvas;
}

// The pointer moved over widget with no button down, as the mouse does; the
// widget's hint (its tooltip) is what the user reads there.
QString HintAt(QWidget* canvas, QPoint at) {
  QWidget* widget = Under(canvas, at);
  const QPoint local = widget->mapFrom(canvas, at);
  QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  return widget->toolTip();
}

// Whether a hint names what the user looks for: the hint itself, or its
// first words ("memTax" names "memTax : Memo").
bool Names(const QString& hint, const QString& wanted) {
  return hint == wanted || hint.startsWith(wanted + QLatin1Char(' '));
}

}  // namespace

std::string Hover(TAgentCall& call) {
  QPoint at;
  if (!ReadPoint(call.Rest(), at)) return "ERR usage: hover <x>,<y>";
  QWidget* canvas = Canvas(ActiveWindow());
  if (canvas == nullptr) return call.NotYet("no canvas in \"" + S(TitleOf(ActiveWindow())) + "\"");
  return "OK " + S(HintAt(canvas, at));
}

std::string Spot(TAgentCall& call) {
  const QString wanted = Q(call.Rest());
  QWidget* canvas = Canvas(ActiveWindow());
  if (canvas == nullptr) return call.NotYet("no canvas in \"" + S(TitleOf(ActiveWindow())) + "\"");
  // The pointer goes over the canvas in small steps, as a user's eye follows
  // the hints; the place is the middle of where the hint names it.
  constexpr int kStep = 3;
  QRect found;
  for (int y = 1; y < canvas->height(); y += kStep)
    for (int x = 1; x < canvas->width(); x += kStep)
      if (Names(HintAt(canvas, QPoint(x, y)), wanted)) found |= QRect(x, y, 1, 1);
  if (found.isNull()) return call.NotYet("no hint \"" + call.Rest() + "\" on the canvas");
  return "OK " + Text(found.center()) + " " + std::to_string(found.width()) + "x" + std::to_string(found.height());
}

std::string Drag(TAgentCall& call) {
  std::string from, to;
  call.Words() >> from >> to;
  QPoint start, end;
  if (!ReadPoint(from, start) || !ReadPoint(to, end)) return "ERR usage: drag <x>,<y> <x2>,<y2>";
  QWidget* canvas = Canvas(ActiveWindow());
  if (canvas == nullptr) return call.NotYet("no canvas in \"" + S(TitleOf(ActiveWindow())) + "\"");
  HintAt(canvas, start);
  // The widget pressed keeps the mouse until the release, as under a real
  // pointer; a press beside the canvas lands on what the window shows there
  // (a bar of drawn buttons, as for click).
  QWidget* pressed = Under(canvas, start);
  if (!canvas->rect().contains(start)) {
    QWidget* window = ActiveWindow();
    if (QWidget* beside = window->childAt(canvas->mapTo(window, start))) pressed = beside;
  }
  const auto local = [&](QPoint p) { return pressed->mapFromGlobal(canvas->mapToGlobal(p)); };
  QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, local(start));
  // A few steps on the way, as a hand moves.
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) QTest::mouseMove(pressed, local(start + (end - start) * i / kSteps));
  QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, local(end));
  return "OK";
}

std::string Keys(TAgentCall& call) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr)
    if (QWidget* window = ActiveWindow()) target = window->focusWidget();
  if (target == nullptr) return call.NotYet("no widget has the focus");
  for (std::string word; call.Words() >> word;) {
    const QKeySequence sequence = QKeySequence::fromString(Q(word));
    if (sequence.isEmpty()) return "ERR no key " + word;
    const QKeyCombination key = sequence[0];
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
  }
  return "OK";
}

std::string ChooseFile(TAgentCall& call) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) return call.NotYet("no file dialog");
  QLineEdit* name = nullptr;
  for (QLineEdit* line : Visible<QLineEdit>(dialog))
    if (line->objectName() == QLatin1String("fileNameEdit")) name = line;
  if (name == nullptr) return call.NotYet("no file name field in \"" + S(TitleOf(dialog)) + "\"");
  name->setFocus();
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(name, Q(call.Rest()));
  QTest::keyClick(name, Qt::Key_Return);
  // The program's file dialogs live on the stack of the call that asks: once
  // the dialog is gone that call has returned and the program has written or
  // read the file, so a caller finds it whole.
  return call.Then([dialog = QPointer<QFileDialog>(dialog)](std::string& missing) -> std::optional<std::string> {
    missing = "the file dialog is still open";
    if (dialog) return std::nullopt;
    return "OK";
  });
}

std::string ListOf(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  const QString caption = Q(call.Rest());
  // The list right of the label, or below it, as a form lays them out.
  for (QLabel* label : Visible<QLabel>(window)) {
    if (!Reads(label->text(), caption)) continue;
    const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
    QListWidget* nearest = nullptr;
    int distance = 0;
    for (QListWidget* list : Visible<QListWidget>(window)) {
      const QRect r(list->mapTo(window, QPoint(0, 0)), list->size());
      const bool right = r.left() >= at.center().x() && r.top() <= at.center().y() && r.bottom() >= at.center().y();
      const bool below = r.top() >= at.center().y() && r.left() <= at.center().x() && r.right() >= at.center().x();
      const int d = right ? r.left() - at.right() : r.top() - at.bottom();
      if ((right || below) && (nearest == nullptr || d < distance)) {
        nearest = list;
        distance = d;
      }
    }
    if (nearest == nullptr) continue;
    QStringList items;
    for (int i = 0; i < nearest->count(); ++i) items << nearest->item(i)->text();
    return "OK " + S(items.join(QLatin1Char('|')));
  }
  return call.NotYet("no list \"" + call.Rest() + "\" in \"" + S(TitleOf(window)) + "\"");
}

std::string ReadTable(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  const std::vector<QTableWidget*> tables = Visible<QTableWidget>(window);
  if (tables.empty()) return call.NotYet("no table in \"" + S(TitleOf(window)) + "\"");
  QTableWidget& table = *tables.front();
  // Rows the viewport shows whole at the window's present size.
  int shown = 0;
  for (int r = 0; r < table.rowCount(); ++r)
    if (!table.isRowHidden(r) && table.viewport()->rect().contains(table.visualRect(table.model()->index(r, 0))))
      ++shown;
  int filled = 0;
  for (int r = 0; r < table.rowCount(); ++r)
    for (int c = 1; c < table.columnCount(); ++c)
      if (const QTableWidgetItem* item = table.item(r, c); item != nullptr && !item->text().trimmed().isEmpty())
        ++filled;
  QStringList headers;
  for (int c = 0; c < table.columnCount(); ++c)
    if (const QTableWidgetItem* header = table.horizontalHeaderItem(c))
      headers << header->text();
    else
      headers << table.model()->headerData(c, Qt::Horizontal).toString();
  return "OK " + std::to_string(table.rowCount()) + " rows, " + std::to_string(shown) + " shown, " +
         std::to_string(filled) + " filled: " + S(headers.join(QLatin1Char('|')));
}

}  // namespace vq::scenario
