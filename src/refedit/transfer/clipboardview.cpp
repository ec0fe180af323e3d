// The clipboard commands of the editor window's view: Copy, Cut, Paste and
// Paste with subitems for the tree and the item views, the standard text
// commands of the focused editor elsewhere.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "refedit/commands/addcommands.h"
#include "refedit/transfer/paste.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"

namespace vq {
namespace {

// The focused text editor of the window, standing in for the tree and list.
QWidget* FocusedTextEditor(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->window() != window->window()) return nullptr;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
    return focus;
  return nullptr;
}

bool TextCommandEnabled(QWidget* editor, const char* method) {
  if (editor == nullptr) return false;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    if (std::string_view(method) == "paste") return !line->isReadOnly();
    return line->hasSelectedText() && (std::string_view(method) == "copy" || !line->isReadOnly());
  }
  return true;
}

}  // namespace

void TfmRefEditView::BuildClipboardActions() {
  struct TClipAction {
    const char* name;
    QKeySequence keys;
    int kind;  // 0 copy, 1 cut, 2 paste, 3 paste with subitems
    const char* textMethod;
  };
  const TClipAction actions[] = {
      {"aCopy", QKeySequence(Qt::CTRL | Qt::Key_C), 0, "copy"},
      {"aCut", QKeySequence(Qt::CTRL | Qt::Key_X), 1, "cut"},
      {"aPaste", QKeySequence(Qt::CTRL | Qt::Key_V), 2, "paste"},
      {"aPasteSubItems", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), 3, nullptr},
  };
  for (const TClipAction& a : actions) {
    auto* action = new QAction(this);
    action->setObjectName(a.name);
    action->setShortcut(a.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, a] {
      const TvqArea area = commands_->FocusedArea();
      if (area != TvqArea::Groups && area != TvqArea::Items) {
        if (QWidget* editor = FocusedTextEditor(this); editor != nullptr && a.textMethod != nullptr)
          QMetaObject::invokeMethod(editor, a.textMethod);
        return;
      }
      if (a.kind == 0) clip_->Copy(area);
      if (a.kind == 1) clip_->Cut(area);
      if (a.kind >= 2) clip_->Paste(area, a.kind == 3);
      commands_->Invalidate();
    });
    addAction(action);
  }
}

void TfmRefEditView::UpdateClipboardActions() {
  const TvqArea area = commands_->FocusedArea();
  QWidget* editor = FocusedTextEditor(this);
  const auto show = [this](const char* name, const TCommandState& state) {
    QAction* action = CommandAction(name);
    action->setText(QString::fromStdString(state.Caption));
    action->setToolTip(QString::fromStdString(state.Hint));
    action->setVisible(state.Visible);
    action->setEnabled(state.Enabled);
  };
  show("aCopy", clip_->CopyState(area, TextCommandEnabled(editor, "copy")));
  show("aCut", clip_->CutState(area, TextCommandEnabled(editor, "cut")));
  show("aPaste", clip_->PasteState(area, false, TextCommandEnabled(editor, "paste")));
  show("aPasteSubItems", clip_->PasteState(area, true, false));
}

}  // namespace vq
