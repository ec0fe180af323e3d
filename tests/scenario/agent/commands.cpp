// The agent's commands, in the user's terms: captions, titles and texts as
// the manager shows them. Each is a thin layer over real widgets: it finds
// what a user would look for in the active window and clicks or types there
// with QTest's events; none calls a model to do the user's work.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "agent.h"
#include "designers.h"
#include "states.h"
#include "widgets.h"

namespace vq::scenario {

namespace {

// "a=b" split at its first '='; false without one.
bool SplitAssignment(const std::string& text, QString& name, QString& value) {
  const auto at = text.find('=');
  if (at == std::string::npos) return false;
  name = Q(text.substr(0, at)).trimmed();
  value = Q(text.substr(at + 1)).trimmed();
  return !name.isEmpty();
}

void Click(QWidget* widget, QPoint at = {}) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// Replaces the text of an input as a user does: everything selected, then typed.
bool TypeInto(QWidget* input, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(input); combo != nullptr && !combo->isEditable()) {
    // A fixed list: the entry that reads so (a tree's entries indented), picked.
    int at = -1;
    for (int i = 0; i < combo->count() && at < 0; ++i)
      if (Reads(combo->itemText(i), text)) at = i;
    if (at < 0) return false;
    combo->setFocus();
    combo->setCurrentIndex(at);
    emit combo->activated(at);
    return true;
  }
  QWidget* target = input;
  if (auto* combo = qobject_cast<QComboBox*>(input)) target = combo->lineEdit();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(input)) target = spin->findChild<QLineEdit*>();
  if (target == nullptr) return false;
  target->setFocus();
  QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(target, Qt::Key_Delete);
  else
    QTest::keyClicks(target, text);
  return true;
}

// The visible path of captions a tree widget shows for a node.
QTreeWidgetItem* FindChild(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& caption) {
  if (parent != nullptr) tree.expandItem(parent);
  const int count = parent != nullptr ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : tree.topLevelItem(i);
    if (Reads(item->text(0), caption)) return item;
  }
  return nullptr;
}

// The first node reading as caption, searched level by level down to depth
// levels (a path may start below the tree's root nodes).
QTreeWidgetItem* FindNode(QTreeWidget& tree, const QString& caption, int depth) {
  std::vector<QTreeWidgetItem*> level;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) level.push_back(tree.topLevelItem(i));
  for (int d = 0; d < depth && !level.empty(); ++d) {
    for (QTreeWidgetItem* item : level)
      if (Reads(item->text(0), caption)) return item;
    std::vector<QTreeWidgetItem*> next;
    for (QTreeWidgetItem* item : level) {
      tree.expandItem(item);
      for (int i = 0; i < item->childCount(); ++i) next.push_back(item->child(i));
    }
    level = std::move(next);
  }
  return nullptr;
}

// The editor open in a view's cell: the visible widget over the cell inside
// its viewport (found without the focus, which no window has once a dialog
// closed on a screen without a window manager).
QWidget* OpenCellEditor(QAbstractItemView& view, const QModelIndex& cell) {
  const QRect at = view.visualRect(cell);
  for (QWidget* child : view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible() && child->geometry().intersects(at)) return child;
  return nullptr;
}

// The item list of a window: its first visible list view, a list of widget
// items or a virtual list over a model alike.
QListView* List(QWidget* window) {
  const std::vector<QListView*> lists = Visible<QListView>(window);
  return lists.empty() ? nullptr : lists.front();
}

// The list's nth row (from 1) that reads text as shown; invalid when none.
QModelIndex FindListRow(const QListView& list, const QString& text, int nth = 1) {
  const QAbstractItemModel* model = list.model();
  if (model == nullptr) return {};
  for (int r = 0, seen = 0; r < model->rowCount(list.rootIndex()); ++r) {
    const QModelIndex row = model->index(r, list.modelColumn(), list.rootIndex());
    if (row.data(Qt::DisplayRole).toString() == text && ++seen == nth) return row;
  }
  return {};
}

// Read-only commands, which "until" may repeat.
const std::set<std::string, std::less<>>& ReadCommands() {
  static const std::set<std::string, std::less<>> names{"rows",    "inspect", "dialog",   "window", "windows",
                                                        "menus",   "hover",   "props",    "list",   "table",
                                                        "buttons", "enabled", "editable", "text"};
  return names;
}

const TAgentCommands& Table();

std::string Login(TAgentCall& call) {
  std::string user, password;
  call.Words() >> user >> password;
  call.SetSeconds(120);
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr) return call.NotYet("no login dialog");
  QWidget* account = FindField(dialog, "Account");
  QWidget* secret = FindField(dialog, "Password");
  if (account == nullptr || secret == nullptr) return call.NotYet("no Account and Password in " + Window(dialog));
  TypeInto(account, Q(user));
  TypeInto(secret, Q(password));
  QAbstractButton* disabled = nullptr;
  QAbstractButton* ok = FindButton(dialog, "OK", &disabled);
  if (ok == nullptr) return call.NotYet(disabled ? "OK of the login is disabled" : "no OK in the login");
  Click(ok);
  return call.Then([](std::string& missing) -> std::optional<std::string> {
    QMainWindow* frame = MainFrame();
    missing = "the main window did not show";
    if (frame == nullptr || QApplication::activeModalWidget() != nullptr) return std::nullopt;
    return "OK " + S(TitleOf(frame));
  });
}

std::string Frame(TAgentCall& call) {
  call.SetSeconds(120);
  QMainWindow* frame = MainFrame();
  if (frame == nullptr || QApplication::activeModalWidget() != nullptr)
    return call.NotYet("the main window did not show");
  return "OK " + S(TitleOf(frame));
}

// The action among actions whose caption begins path, whole or up to a '/'
// (a caption may hold a '/' of its own: the longest such caption wins); the
// rest of the path after it in rest.
QAction* TakeCaption(const QList<QAction*>& actions, const QString& path, QString& rest) {
  QAction* found = nullptr;
  qsizetype taken = 0;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) continue;
    const QString caption = Plain(action->text());
    if (caption.isEmpty() || caption.size() <= taken || !path.startsWith(caption)) continue;
    if (path.size() != caption.size() && path[caption.size()] != QLatin1Char('/')) continue;
    found = action;
    taken = caption.size();
  }
  rest = found != nullptr ? path.mid(std::min(path.size(), taken + 1)) : path;
  return found;
}

std::string Menu(TAgentCall& call) {
  QMainWindow* frame = MainFrame();
  if (frame == nullptr) return call.NotYet("no main window");
  QString path = Q(call.Rest()), walked;
  QList<QAction*> actions = frame->menuBar()->actions();
  for (;;) {
    QString rest;
    QAction* found = TakeCaption(actions, path, rest);
    if (found == nullptr) return call.NotYet("no entry \"" + S(path) + "\" in the menu " + S(walked));
    walked += (walked.isEmpty() ? "" : "/") + Plain(found->text());
    if (!found->isEnabled()) return call.NotYet("the menu entry " + S(walked) + " is disabled");
    if (rest.isEmpty()) {
      if (found->menu() != nullptr) return "ERR " + S(walked) + " is a submenu";
      found->trigger();
      break;
    }
    if (found->menu() == nullptr) return "ERR " + S(walked) + " is no submenu";
    PrepareMenu(found->menu());
    actions = found->menu()->actions();
    path = rest;
  }
  return call.Then([](std::string&) -> std::optional<std::string> { return "OK " + S(TitleOf(ActiveWindow())); });
}

std::string Tree(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  const std::vector<QTreeWidget*> trees = Visible<QTreeWidget>(window);
  if (trees.empty()) return call.NotYet("no tree in " + Window(window));
  QTreeWidget& tree = *trees.front();
  const QStringList path = Q(call.Rest()).split(QLatin1Char('/'));
  QTreeWidgetItem* node = FindNode(tree, path.front(), 3);
  for (int i = 1; node != nullptr && i < path.size(); ++i) {
    QTreeWidgetItem* child = FindChild(tree, node, path[i]);
    if (child == nullptr) return call.NotYet("no node \"" + S(path[i]) + "\" under \"" + S(node->text(0)) + "\"");
    node = child;
  }
  if (node == nullptr) return call.NotYet("no node \"" + S(path.front()) + "\" in the tree of " + Window(window));
  tree.scrollToItem(node);
  Click(tree.viewport(), tree.visualItemRect(node).center());
  // The tree may build its nodes anew on the click: the node is looked up again.
  return call.Then([window = QPointer<QWidget>(window), path](std::string& missing) -> std::optional<std::string> {
    missing = "the node \"" + S(path.join('/')) + "\" is not selected";
    const std::vector<QTreeWidget*> trees = Visible<QTreeWidget>(window);
    if (trees.empty()) return std::nullopt;
    for (QTreeWidgetItem* item : trees.front()->selectedItems())
      if (Reads(item->text(0), path.back())) return "OK";
    return std::nullopt;
  });
}

std::string Row(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QListView* list = List(window);
  if (list == nullptr) return call.NotYet("no list in " + Window(window));
  QString text = Q(call.Rest());
  // "<text> #n": the n-th of several rows that read the same.
  int nth = 1;
  if (const qsizetype hash = text.lastIndexOf(QStringLiteral(" #")); hash > 0) {
    bool number = false;
    const int n = text.mid(hash + 2).toInt(&number);
    if (number && n > 0) {
      nth = n;
      text.truncate(hash);
    }
  }
  const QModelIndex row = FindListRow(*list, text, nth);
  if (!row.isValid()) return call.NotYet("no row \"" + call.Rest() + "\" in " + Window(window));
  list->scrollTo(row);
  Click(list->viewport(), list->visualRect(row).center());
  // The list may be filled anew on the click: the row is looked up again.
  return call.Then([window = QPointer<QWidget>(window), text, nth](std::string& missing) -> std::optional<std::string> {
    missing = "the row \"" + S(text) + "\" is not selected";
    QListView* list = List(window);
    if (list == nullptr || list->selectionModel() == nullptr) return std::nullopt;
    const QModelIndex row = FindListRow(*list, text, nth);
    if (!row.isValid() || !list->selectionModel()->isSelected(row)) return std::nullopt;
    return "OK";
  });
}

std::string Rows(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QListView* list = List(window);
  if (list == nullptr) return call.NotYet("no list in " + Window(window));
  QStringList rows;
  if (const QAbstractItemModel* model = list->model())
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
      rows << model->index(r, list->modelColumn(), list->rootIndex()).data(Qt::DisplayRole).toString();
  return "OK " + S(rows.join(QLatin1Char('|')));
}

std::string Set(TAgentCall& call) {
  QString caption, value;
  if (!SplitAssignment(call.Rest(), caption, value)) return "ERR usage: set <caption>=<value>";
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  const QModelIndex row = FindRow(*view->model(), caption);
  if (!row.isValid()) return call.NotYet("no row \"" + S(caption) + "\" in the inspector of " + Window(window));
  const QModelIndex cell = row.siblingAtColumn(1);
  if (!(cell.flags() & Qt::ItemIsEditable)) return call.NotYet("the row \"" + S(caption) + "\" is read-only");
  view->scrollTo(cell);
  // Each step may bring up a dialog (a refused lock, a refused value): the
  // command ends there, its answer being that dialog.
  const int shows = ModalShows();
  // The click makes the value cell current, which opens its editor; on the
  // cell that is current already F2 opens it.
  Click(view->viewport(), view->visualRect(cell).center());
  if (ModalShows() != shows) return "OK";
  QWidget* editor = OpenCellEditor(*view, cell);
  if (editor == nullptr) {
    QTest::keyClick(view, Qt::Key_F2);
    if (ModalShows() != shows) return "OK";
    editor = OpenCellEditor(*view, cell);
  }
  if (editor == nullptr) return "ERR the row \"" + S(caption) + "\" opened no editor";
  if (!TypeInto(editor, value)) return "ERR the row \"" + S(caption) + "\" offers no \"" + S(value) + "\"";
  if (ModalShows() != shows) return "OK";
  // Enter where the text went, which hands it on to the editor.
  QWidget* typed = editor;
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && combo->lineEdit() != nullptr)
    typed = combo->lineEdit();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor); spin != nullptr && spin->findChild<QLineEdit*>())
    typed = spin->findChild<QLineEdit*>();
  if (OpenCellEditor(*view, cell) != editor) return "OK";
  QTest::keyClick(typed, Qt::Key_Return);
  // The view commits what Enter handed on from a queued call, which asks the
  // window's owner (a refused lock shows its dialog there), and closes the
  // editor after it: the command ends once the value went in.
  return call.Then([editor = QPointer<QWidget>(editor), caption](std::string& missing) -> std::optional<std::string> {
    missing = "the value of the row \"" + S(caption) + "\" was not committed";
    if (!editor.isNull() && editor->isVisible()) return std::nullopt;
    return "OK";
  });
}

std::string Inspect(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  const QModelIndex row = FindRow(*view->model(), Q(call.Rest()));
  if (!row.isValid()) return call.NotYet("no row \"" + call.Rest() + "\" in the inspector of " + Window(window));
  return "OK " + S(row.siblingAtColumn(1).data(Qt::DisplayRole).toString());
}

std::string Props(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  // The rows a user sees: those under expanded rows, as caption=value.
  QStringList rows;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < view->model()->rowCount(parent); ++r) {
      const QModelIndex cell = view->model()->index(r, 0, parent);
      if (view->isRowHidden(r, parent)) continue;
      rows << Plain(cell.data().toString()) + QLatin1Char('=') + cell.siblingAtColumn(1).data().toString();
      if (view->isExpanded(cell)) walk(cell);
    }
  };
  walk(QModelIndex());
  return "OK " + S(rows.join(QLatin1Char('|')));
}

std::string Edit(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QTreeView* view = Inspector(window);
  if (view == nullptr) return call.NotYet("no inspector in " + Window(window));
  const QModelIndex row = FindRow(*view->model(), Q(call.Rest()));
  if (!row.isValid()) return call.NotYet("no row \"" + call.Rest() + "\" in the inspector of " + Window(window));
  const QModelIndex cell = row.siblingAtColumn(1);
  view->scrollTo(cell);
  const int shows = ModalShows();
  Click(view->viewport(), view->visualRect(cell).center());
  if (ModalShows() != shows) return "OK";
  // The editor's own button where the cell shows one, else a double click.
  if (QWidget* editor = OpenCellEditor(*view, cell))
    for (QAbstractButton* button : Visible<QAbstractButton>(editor)) {
      Click(button);
      return "OK";
    }
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
  return "OK";
}

std::string Tab(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  const QString caption = Q(call.Rest());
  for (QTabBar* bar : Visible<QTabBar>(window))
    for (int i = 0; i < bar->count(); ++i)
      if (Reads(bar->tabText(i), caption)) {
        if (!bar->isTabEnabled(i)) return call.NotYet("the tab \"" + call.Rest() + "\" is disabled");
        Click(bar, bar->tabRect(i).center());
        return call.Then(
            [bar = QPointer<QTabBar>(bar), i, caption](std::string& missing) -> std::optional<std::string> {
              missing = "the tab \"" + S(caption) + "\" is not current";
              if (bar.isNull() || bar->currentIndex() != i) return std::nullopt;
              return "OK";
            });
      }
  return call.NotYet("no tab \"" + call.Rest() + "\" in " + Window(window));
}

std::string RunAction(TAgentCall& call, const QString& caption) {
  QWidget* window = ActiveWindow();
  QAction* action = FindAction(window, caption);
  if (action == nullptr) return call.NotYet("no action \"" + S(caption) + "\" in " + Window(window));
  if (!action->isEnabled()) return call.NotYet("the action \"" + S(caption) + "\" is disabled");
  // Its button where one shows it, else its menu entry.
  for (QObject* shown : action->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(shown); button != nullptr && button->isVisible()) {
      Click(button);
      return "OK";
    }
  action->trigger();
  return "OK";
}

std::string Button(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QAbstractButton* disabled = nullptr;
  QAbstractButton* button = FindButton(window, Q(call.Rest()), &disabled);
  if (button == nullptr)
    return call.NotYet(
        (disabled ? "the button \"" + call.Rest() + "\" is disabled in " : "no button \"" + call.Rest() + "\" in ") +
        Window(window));
  Click(button);
  return "OK";
}

std::string Buttons(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  QStringList captions;
  for (QAbstractButton* button : Visible<QAbstractButton>(window)) {
    auto* tool = qobject_cast<QToolButton*>(button);
    const QString text = button->text().isEmpty() && tool != nullptr && tool->defaultAction()
                             ? tool->defaultAction()->text()
                             : button->text();
    if (!Plain(text).isEmpty()) captions << Plain(text);
  }
  return "OK " + S(captions.join(QLatin1Char('|')));
}

std::string Type(TAgentCall& call) {
  QString label, text;
  if (!SplitAssignment(call.Rest(), label, text)) return "ERR usage: type <label>=<text>";
  QWidget* window = ActiveWindow();
  QWidget* field = FindField(window, label);
  if (field == nullptr) return call.NotYet("no field \"" + S(label) + "\" in " + Window(window));
  return TypeInto(field, text) ? "OK" : "ERR the field \"" + S(label) + "\" offers no \"" + S(text) + "\"";
}

std::string Close(TAgentCall&) {
  QWidget* window = ActiveWindow();
  if (window == nullptr) return "ERR no window";
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
    sub->close();
  else
    window->window()->close();
  return "OK";
}

std::string Shot(TAgentCall& call) {
  QWidget* window = ActiveWindow();
  if (window == nullptr) return "ERR no window";
  return window->window()->grab().save(Q(call.Rest()), "PNG") ? "OK" : "ERR not saved: " + call.Rest();
}

std::string Windows(TAgentCall&) {
  QStringList titles;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    titles << TitleOf(w);
    if (auto* area = w->findChild<QMdiArea*>())
      for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible()) titles << QStringLiteral("  ") + sub->windowTitle();
  }
  return "OK " + S(titles.join(QLatin1Char('|')));
}

// The text box of the shown window of that title (an editor window or a
// window of its own), its lines joined by '|'.
std::string TextOf(TAgentCall& call) {
  const QString title = Q(call.Rest());
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (TitleOf(w) == title) window = w;
    if (auto* area = w->findChild<QMdiArea*>())
      for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible() && sub->windowTitle() == title) window = sub;
  }
  if (window == nullptr) return call.NotYet("no window \"" + S(title) + "\"");
  if (auto* plain = window->findChild<QPlainTextEdit*>())
    return "OK " + S(plain->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|')));
  if (auto* rich = window->findChild<QTextEdit*>())
    return "OK " + S(rich->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|')));
  return call.NotYet("no text box in " + Window(window));
}

std::string Until(TAgentCall& call) {
  int seconds = 0;
  call.Words() >> seconds;
  std::string rest;
  std::getline(call.Words(), rest);
  const auto arrow = rest.find(" => ");
  if (arrow == std::string::npos) return "ERR usage: until <seconds> <read command> => <answer after OK>";
  const std::string query = Q(rest.substr(0, arrow)).trimmed().toStdString();
  const std::string expected = "OK " + rest.substr(arrow + 4);
  const std::string name = query.substr(0, query.find(' '));
  if (ReadCommands().count(name) == 0) return "ERR until repeats a read command, not " + name;
  call.SetSeconds(seconds);
  return call.Then([query, expected](std::string& missing) -> std::optional<std::string> {
    TAgentCall inner(query);
    const std::string answer = Table().Dispatch(query, inner);
    missing = query + " answers " + (inner.IsNotYet() ? "ERR " + inner.Reason() : answer) + ", not " + expected;
    if (inner.IsNotYet() || answer != expected) return std::nullopt;
    return answer;
  });
}

const TAgentCommands& Table() {
  static const TAgentCommands table{
      {"login", "<user> <password>",
       "the login dialog's Account and Password typed and its OK clicked: \"OK <main window title>\" once it shows",
       Login},
      {"frame", "", "\"OK <main window title>\" once the main window shows with no dialog open (waits up to 120 s)",
       Frame},
      {"menu", "<path> ...",
       "the main menu's entry by captions (\"Personnel/Employees\") clicked: \"OK <active window>\"", Menu},
      {"tree", "<path> ...",
       "the node of the active window's tree by captions (\"Riverside Bistro/Waiters 1\") clicked", Tree},
      {"row", "<text> ...", "the list row of that text clicked (selected alone); \"<text> #n\": the n-th of that text",
       Row},
      {"rows", "", "\"OK <texts of the list's rows joined by |>\"", Rows},
      {"set", "<caption>=<value> ...",
       "the inspector row of that caption: its value cell clicked, the value typed (or picked), Enter", Set},
      {"inspect", "<caption> ...", "\"OK <value>\" the inspector shows in the row of that caption", Inspect},
      {"action", "<caption> ...", "the active window's action of that caption (its tool button, else its menu entry)",
       [](TAgentCall& call) { return RunAction(call, Q(call.Rest())); }},
      {"save", "", "the editor window's Save", [](TAgentCall& call) { return RunAction(call, "Save"); }},
      {"button", "<caption> ...", "the active window's or dialog's button of that caption clicked", Button},
      {"buttons", "", "\"OK <captions of the active window's buttons, enabled or not, joined by |>\"", Buttons},
      {"type", "<label>=<text> ...",
       "the text typed into the field that label (or its hint) names (a list's entry picked)", Type},
      {"props", "", "\"OK <caption>=<value>|...\": the inspector's rows a user sees (those of expanded rows)", Props},
      {"list", "<label> ...", "\"OK <texts of the items of the list that label names joined by |>\"", ListOf},
      {"table", "",
       "\"OK <rows> rows, <shown> shown, <filled> filled: <column headers joined by |>\" of the active window's table",
       ReadTable},
      {"edit", "<caption> ...",
       "the inspector row's editor opened: its value cell clicked, then the cell editor's button, else a double click",
       Edit},
      {"tab", "<caption> ...", "the tab of that caption clicked (a tab bar's or a tab widget's)", Tab},
      {"hover", "<x,y>", "\"OK <hint>\": the pointer moved to that pixel of the active window's canvas", Hover},
      {"spot", "<hint> ...",
       "\"OK <x>,<y> <w>x<h>\": the place of the canvas whose hint names that (its first words or all)", Spot},
      {"drag", "<x,y> <x2,y2>",
       "the canvas (or beside it what the window shows) pressed at the first pixel, moved and released at the second",
       Drag},
      {"key", "<key> ...", "keys (\"Right\", \"Shift+Up\") clicked on the widget that has the focus", Keys},
      {"file", "<path> ...", "the file dialog's file name typed and Enter pressed", ChooseFile},
      {"enabled", "<caption> ...", "\"OK enabled\" or \"OK disabled\": the active window's action or button so read",
       Enabled},
      {"editable", "<caption> ...",
       "\"OK editable\" or \"OK read-only\": the inspector row's value as it is drawn (grey: read-only)", Editable},
      {"current", "<caption> ...", "the inspector row's value cell clicked, nothing typed: the row made current",
       Current},
      {"click", "<x,y>", "a click at that pixel from the canvas's corner, on what the window shows there", ClickAt},
      {"dialog", "", "\"OK <title>: <text>\" of the open modal window",
       [](TAgentCall&) -> std::string {
         QWidget* modal = QApplication::activeModalWidget();
         return modal == nullptr ? "ERR no dialog" : "OK " + S(DialogText(modal));
       }},
      {"window", "", "\"OK <title>\" of the active window",
       [](TAgentCall&) -> std::string { return "OK " + S(TitleOf(ActiveWindow())); }},
      {"windows", "", "\"OK <titles of the shown windows, editor windows indented, joined by |>\"", Windows},
      {"text", "<window title> ...", "\"OK <lines of the text box of the shown window of that title joined by |>\"",
       TextOf},
      {"menus", "[all]", "\"OK <paths of the main menu's enabled entries (all: every entry) joined by |>\"",
       [](TAgentCall& call) -> std::string {
         return "OK " + S(MenuPaths(MainFrame(), call.Rest() == "all").join(QLatin1Char('|')));
       }},
      {"close", "", "closes the active window (an editor window, a dialog) as its close box does", Close},
      {"shot", "<file>", "a picture of the active window's top window as a PNG file", Shot},
      {"until", "<seconds:int> <command> ...",
       "repeats a read command (rows, inspect, dialog, window, windows, menus) until it answers \"OK <text>\": "
       "until <seconds> <command> => <text>",
       Until},
  };
  return table;
}

}  // namespace

const TAgentCommands& AgentCommands() { return Table(); }

}  // namespace vq::scenario
