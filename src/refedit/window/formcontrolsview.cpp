// The controls some forms add above their rows: the trade groups' kind
// combo and the tool commands of the selectors.
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "refedit/commands/addcommands.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/tradegroupsform.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"

namespace vq {

void TfmRefEditView::BuildFormControls(QVBoxLayout* rows) {
  if (auto* combo = dynamic_cast<ITradeKindCombo*>(&controller_)) {
    kindCombo_ = new QComboBox(this);
    kindCombo_->setObjectName("cbKind");
    rows->addWidget(kindCombo_);
    connect(kindCombo_, &QComboBox::activated, this, [this, combo](int index) {
      if (reloading_ || index < 0) return;
      combo->KindChanged(static_cast<TTradeObj>(kindCombo_->itemData(index).toInt()));
      commands_->Invalidate();
      Reload();
    });
  }
  auto* tools = dynamic_cast<IFormToolCommands*>(&controller_);
  if (tools == nullptr) return;
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  std::vector<TFormToolCommand> commands = tools->ToolCommands();
  // Placed by their positions on the bar.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TFormToolCommand& a, const TFormToolCommand& b) { return a.Position < b.Position; });
  for (const TFormToolCommand& command : commands) {
    auto* action = new QAction(QString::fromStdString(Translate(command.Caption)), this);
    action->setObjectName(command.Name);
    action->setProperty("placement", command.Flags);
    action->setProperty("position", command.Position);
    if (command.Shortcut != nullptr) {
      action->setShortcut(QKeySequence(QString::fromLatin1(command.Shortcut)));
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (command.ImageName != nullptr)
      if (const QImage image = ToolImageHook(ToolImageIndexHook(command.ImageName)); !image.isNull())
        action->setIcon(QIcon(QPixmap::fromImage(image)));
    const std::string name = command.Name;
    connect(action, &QAction::triggered, this, [this, tools, name] {
      tools->ExecuteToolCommand(name);
      commands_->Invalidate();
      Reload();
    });
    addAction(action);
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    bar->addWidget(button);
    formCommands_.emplace_back(action, name);
  }
  bar->addStretch(1);
  rows->addLayout(bar);
}

void TfmRefEditView::PlaceFormCommands() {
  for (const auto& [action, name] : formCommands_) {
    const int flags = action->property("placement").toInt();
    const int position = action->property("position").toInt();
    for (QMenu* menu : {(flags & 1) != 0 ? treeMenu_ : nullptr, (flags & 2) != 0 ? listMenu_ : nullptr}) {
      if (menu == nullptr) continue;
      const QList<QAction*> links = menu->actions();
      if (position >= 0 && position < links.size())
        menu->insertAction(links[position], action);
      else
        menu->addAction(action);
    }
  }
}

void TfmRefEditView::ReloadFormControls() {
  auto* combo = dynamic_cast<ITradeKindCombo*>(&controller_);
  if (kindCombo_ == nullptr || combo == nullptr) return;
  kindCombo_->clear();
  for (const TTradeKindEntry& entry : combo->KindEntries()) {
    kindCombo_->addItem(QString::fromStdString(entry.Caption), static_cast<int>(entry.Kind));
    if (entry.Kind == combo->GetSelectedKind()) kindCombo_->setCurrentIndex(kindCombo_->count() - 1);
  }
}

void TfmRefEditView::UpdateFormCommands() {
  auto* tools = dynamic_cast<IFormToolCommands*>(&controller_);
  if (tools == nullptr) return;
  for (auto& [action, name] : formCommands_) {
    // Each update starts from the command's last state.
    bool visible = action->isVisible(), enabled = action->isEnabled();
    tools->UpdateToolCommand(name, visible, enabled);
    action->setVisible(visible);
    action->setEnabled(enabled);
  }
}

}  // namespace vq
