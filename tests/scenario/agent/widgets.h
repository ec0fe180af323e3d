// What the scenario agent finds on the screen, by what the user reads there:
// the window a user is looking at, a caption without its accelerator, the
// widgets of a window, the text of a dialog. Only Qt's own widget classes:
// the agent knows the manager's windows as a user does, not by their code.
// GUI thread only.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenu;
class QTreeView;

namespace vq::scenario {

// A caption as the user reads it: without accelerator marks ("&Save" is
// "Save", "&&" is "&"), a trailing colon or ellipsis, and surrounding blanks.
QString Plain(const QString& caption);
// Whether a shown caption reads as wanted (Plain on both sides).
bool Reads(const QString& shown, const QString& wanted);

// Tells that a top window showed (the agent's event filter): ActiveWindow
// takes the one shown last.
void NoteWindowShown(QWidget* window);
// How many modal windows have shown so far (the agent's event filter counts
// them): a step of a command that opened one ends the command there, as the
// user's next step is in that window.
int ModalShows();
void NoteModalShown();
// The manager's main window once it shows; null before.
QMainWindow* MainFrame();
// The window a user acts in: the active modal dialog, else the top window
// shown last, which for the main frame is its current editor window (the
// MDI child's widget) when one is open.
QWidget* ActiveWindow();
// A window's title as the user reads it; for an MDI child its subwindow's.
QString TitleOf(QWidget* window);
// Between the agent's lines and Qt's strings.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }
// A window as an answer names it: its title in quotes.
inline std::string Window(QWidget* window) { return "\"" + S(TitleOf(window)) + "\""; }
// A dialog's title and text: "<title>: <text>", the text being a message
// box's text or the dialog's visible labels joined by blanks.
QString DialogText(QWidget* dialog);

// The visible widgets of type T inside window (the window itself included), in creation order.
template <class T>
std::vector<T*> Visible(QWidget* window) {
  std::vector<T*> found;
  if (window == nullptr) return found;
  if (auto* self = qobject_cast<T*>(window); self != nullptr && self->isVisible()) found.push_back(self);
  for (T* child : window->findChildren<T*>())
    if (child->isVisible()) found.push_back(child);
  // The frame shows an editor's tool bar as a bar of its own ("tbMerged" and the editor's name).
  if (QWidget* frame = window->window(); frame != window && !window->objectName().isEmpty())
    for (QWidget* merged : frame->findChildren<QWidget*>(QStringLiteral("tbMerged") + window->objectName()))
      for (T* child : merged->findChildren<T*>())
        if (merged->isVisible() && child->isVisible()) found.push_back(child);
  return found;
}

// The visible, enabled button of window that reads as caption; null when none.
// disabled receives one that reads as caption but is disabled.
QAbstractButton* FindButton(QWidget* window, const QString& caption, QAbstractButton** disabled = nullptr);
// The input field of window that a label reading as caption names: its buddy,
// else the nearest input right of the label or below it; also a field whose
// placeholder text, or tool tip, reads as caption. Null when none.
QWidget* FindField(QWidget* window, const QString& caption);
// The inspector of a window: its item view of property rows (a tree view that
// is no classifier tree); null when none.
QTreeView* Inspector(QWidget* window);
// The inspector row whose caption reads as caption (its caption cell), children
// included: the shallowest such row; else for "Band/Row" the row under the band.
QModelIndex FindRow(const QAbstractItemModel& model, const QString& caption, const QModelIndex& parent = {});
// The action of window (tool bars, context menus, item-action menus) that reads
// as caption; null when none. Visible actions first.
QAction* FindAction(QWidget* window, const QString& caption);
// Every action path of the main menu ("Personnel/Employees"), submenus
// filled as they fill when opened; enabled leaves only unless all.
QStringList MenuPaths(QMainWindow* frame, bool all);
// Lets a menu fill itself as it does when it opens.
void PrepareMenu(QMenu* menu);

}  // namespace vq::scenario
