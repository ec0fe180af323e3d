#include "shell/menus/tradegroupbar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "core/text/localize.h"
#include "domain/menu/tradegroups.h"
#include "refedit/forms/tgobjects.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/mainframe.h"
#include "shell/menus/refmenuview.h"

namespace vq {

namespace {

TfmRefTGObjects* EditorOf(QMdiSubWindow* sub) {
  auto* window = sub ? qobject_cast<TRefFormWindow*>(sub->widget()) : nullptr;
  return window ? dynamic_cast<TfmRefTGObjects*>(&window->Form()) : nullptr;
}

}  // namespace

TTradeGroupBar::TTradeGroupBar(TfmMain& frame) : QObject(&frame), frame_(frame) {
  bar_ = new QToolBar(QString::fromStdString(Translate("Trade Group")), &frame);
  bar_->setObjectName("tbMergedTradeGroup");
  schedule_ = bar_->addAction(QString::fromStdString(Translate("Schedule")));
  schedule_->setObjectName("aFilterSchedule");
  schedule_->setCheckable(true);
  auto* label = new QLabel(QString::fromStdString(Translate("Trade Group:")), bar_);
  label->setObjectName("bsTradeGroup");
  bar_->addWidget(label);
  combo_ = new QComboBox(bar_);
  combo_->setObjectName("cbTradeGroup");
  bar_->addWidget(combo_);
  included_ = bar_->addAction(QString::fromStdString(Translate("Included Only")));
  included_->setObjectName("aIncItems");
  included_->setCheckable(true);
  show_ = new QAction(QString::fromStdString(Translate("Trade Group")), this);
  show_->setObjectName("aShowTradeGroup");
  show_->setCheckable(true);
  frame.addToolBarBreak();
  frame.addToolBar(bar_);

  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!updating_ && index >= 0) ApplyTradeGroup(combo_->itemData(index).toInt());
  });
  connect(included_, &QAction::triggered, this, [this](bool checked) {
    if (TfmRefTGObjects* editor = ActiveEditor()) editor->SetIncludedOnly(checked);
    UpdateState();
  });
  connect(schedule_, &QAction::triggered, this, [this] {
    if (TfmRefTGObjects* editor = ActiveEditor()) editor->SetScheduleMarks(!editor->ScheduleMarks());
    UpdateState();
  });
  connect(show_, &QAction::triggered, this, [this](bool checked) {
    if (TfmMainComponent* component = frame_.FormComponent()) component->FShowTradeGrp = checked;
    UpdateState();
  });
  connect(frame.MdiArea(), &QMdiArea::subWindowActivated, this, [this] { UpdateState(); });
  FillGroups();
  UpdateState();
}

void TTradeGroupBar::FillGroups() {
  const bool was = updating_;
  updating_ = true;
  const int32_t current = combo_->currentIndex() >= 0 ? combo_->currentData().toInt() : 0;
  combo_->clear();
  combo_->addItem(QString::fromStdString(Translate("(none)")), 0);
  for (const TRestaurantChoice& group : EditableItems(kTradeGroupsRefNo))
    if (group.Ident != 0) combo_->addItem(QString::fromStdString(group.Name), group.Ident);
  const int index = combo_->findData(current);
  combo_->setCurrentIndex(index >= 0 ? index : 0);
  updating_ = was;
}

TfmRefTGObjects* TTradeGroupBar::ActiveEditor() const { return EditorOf(frame_.MdiArea()->activeSubWindow()); }

void TTradeGroupBar::ApplyTradeGroup(int32_t ident) {
  for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList())
    if (TfmRefTGObjects* editor = EditorOf(sub)) editor->SetTradeGroup(ident);
  UpdateState();
}

void TTradeGroupBar::UpdateState() {
  const bool was = updating_;
  updating_ = true;
  TfmMainComponent* component = frame_.FormComponent();
  const bool option = component == nullptr || component->FShowTradeGrp;
  show_->setChecked(option);
  TfmRefTGObjects* editor = ActiveEditor();
  bar_->setVisible(option && editor != nullptr);
  if (editor != nullptr) {
    // A list the group cannot narrow reads as included only, fixed.
    const bool forced = editor->IsTradeGroupUnrestricted();
    included_->setChecked(forced || editor->IncludedOnly());
    included_->setEnabled(!forced);
    schedule_->setChecked(editor->ScheduleMarks());
    const int index = combo_->findData(editor->GetTradeGroupIdent());
    if (index >= 0 && index != combo_->currentIndex()) combo_->setCurrentIndex(index);
  }
  updating_ = was;
}

}  // namespace vq
