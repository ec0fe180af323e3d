#include "refedit/views/templatebar.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "refedit/views/templatecommands.h"
#include "refedit/views/templates.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"

namespace vq {

namespace {

QComboBox* TemplateCombo(QWidget* bar) { return bar ? bar->findChild<QComboBox*>("cbEditTemplate") : nullptr; }

}  // namespace

QWidget* CreateTemplateBar(const TEditTemplates& templates, std::function<void(int value)> onChoose, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("pnlTemplate");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QString::fromStdString(Translate("Template:")), bar);
  auto* combo = new QComboBox(bar);
  combo->setObjectName("cbEditTemplate");
  combo->setMinimumContentsLength(20);
  label->setBuddy(combo);
  layout->addWidget(label);
  layout->addWidget(combo);
  layout->addStretch(1);
  FillTemplateBar(bar, templates);
  QObject::connect(combo, &QComboBox::currentIndexChanged, bar, [combo, onChoose = std::move(onChoose)](int index) {
    if (index >= 0 && onChoose) onChoose(combo->itemData(index).toInt());
  });
  return bar;
}

void FillTemplateBar(QWidget* bar, const TEditTemplates& templates) {
  QComboBox* combo = TemplateCombo(bar);
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const TEditTemplate& t : templates.Entries()) combo->addItem(QString::fromStdString(t.Name), t.Value);
  combo->setCurrentIndex(combo->findData(templates.Current()));
}

namespace {

const char* const kTemplateActions[] = {"aNewEditTemplate", "aSaveEditTemplate", "aDelEditTemplate"};

QAction* NamedAction(QWidget* owner, const char* name) {
  for (QAction* action : owner->actions())
    if (action->objectName() == QLatin1String(name)) return action;
  return nullptr;
}

void ShowState(QAction* action, const TCommandState& state) {
  if (action == nullptr) return;
  action->setText(QString::fromStdString(state.Caption));
  action->setToolTip(QString::fromStdString(state.Hint));
  action->setEnabled(state.Enabled);
  action->setChecked(state.Checked);
}

}  // namespace

QWidget* CreateWindowTemplateBar(QWidget* owner, TfmRefEdit& window, std::function<TvqArea()> focused) {
  TRefEditTemplateCommands& commands = *window.TemplateCommands();
  const TRefEditTemplateCommands::TAsk confirm = [&window](const std::string& question) {
    return RefEditConfirm(window.Dialogs(), question);
  };
  QWidget* bar = CreateTemplateBar(
      commands.Templates(), [&window](int value) { window.SetTemplateIndex(value); }, owner);
  commands.OnEntriesChanged = [bar, owner, &window, &commands, focused] {
    FillTemplateBar(bar, commands.Templates());
    UpdateTemplateActions(owner, window, focused ? focused() : TvqArea::Items);
  };
  QObject::connect(bar, &QObject::destroyed, [&commands] { commands.OnEntriesChanged = nullptr; });
  struct TTemplateAction {
    const char* name;
    int image;
    std::function<void()> run;
  };
  const TTemplateAction actions[] = {
      {"aNewEditTemplate", 42,
       [&commands, &window] {
         commands.NewTemplate([&window](const std::string& caption, const std::string& prompt, std::string& text) {
           return window.Dialogs().AskText(caption, prompt, text);
         });
       }},
      {"aSaveEditTemplate", 40, [&commands] { commands.SaveTemplate(); }},
      {"aDelEditTemplate", 41, [&commands] { commands.DeleteTemplate(); }},
      {"aShowTmpl", -1, [&window] { window.SetTmplVisible(!window.TmplVisible()); }},
      {"aResetGrid", -1, [&commands, confirm] { commands.ResetGrid(confirm); }},
      {"aResetInsp", -1, [&commands, confirm] { commands.ResetInspector(confirm); }},
  };
  for (const TTemplateAction& a : actions) {
    auto* action = new QAction(owner);
    action->setObjectName(a.name);
    action->setCheckable(std::string_view(a.name) == "aShowTmpl");
    if (a.image >= 0) action->setProperty("ImageIndex", a.image);
    QObject::connect(action, &QAction::triggered, owner, [owner, &window, focused, run = a.run] {
      run();
      UpdateTemplateActions(owner, window, focused ? focused() : TvqArea::Items);
    });
    owner->addAction(action);
  }
  UpdateTemplateActions(owner, window, focused ? focused() : TvqArea::Items);
  return bar;
}

void UpdateTemplateActions(QWidget* owner, TfmRefEdit& window, TvqArea focused) {
  TRefEditTemplateCommands* commands = window.TemplateCommands();
  if (commands == nullptr) return;
  const TResetFacts facts = window.ResetFacts(focused);
  ShowState(NamedAction(owner, "aNewEditTemplate"), commands->NewState());
  ShowState(NamedAction(owner, "aSaveEditTemplate"), commands->SaveState());
  ShowState(NamedAction(owner, "aDelEditTemplate"), commands->DeleteState());
  ShowState(NamedAction(owner, "aShowTmpl"), TRefEditTemplateCommands::ShowState(window.TmplVisible()));
  ShowState(NamedAction(owner, "aResetGrid"), commands->ResetGridState(facts));
  ShowState(NamedAction(owner, "aResetInsp"), commands->ResetInspectorState(facts));
  const bool shown = window.TmplVisible();
  for (const char* name : kTemplateActions)
    if (QAction* action = NamedAction(owner, name)) action->setVisible(shown);
  if (QWidget* bar = owner->findChild<QWidget*>("pnlTemplate")) bar->setVisible(shown);
}

}  // namespace vq
