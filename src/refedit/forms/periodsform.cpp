#include "refedit/forms/periodsform.h"

#include <string>
#include <vector>

#include "core/text/localize.h"
#include "domain/settings/periods.h"
#include "kernel/programcontext.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/periodsview.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"

namespace vq {

void ShowPeriodsVisualizer(TfmVisualizer& form) { form.exec(); }

namespace {

constexpr char kVisualizerCommand[] = "bbVisualizer";

class TfmPeriods : public TfmRefEdit, public IFormToolCommands {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmPeriods"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPeriodGroupsRefNo, true, true));
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Periods";
    imageIndex = 17;
  }

  std::vector<TFormToolCommand> ToolCommands() const override {
    return {{kVisualizerCommand, "Periods visualizer", 0, 0}};
  }
  void UpdateToolCommand(std::string_view, bool&, bool&) override {}
  bool ExecuteToolCommand(std::string_view name) override {
    if (name != kVisualizerCommand) return false;
    if (!PeriodsServerReachableHook()) {
      RefEditError(Translate("Periods visualizer is not available while disconnected."), "");
      return true;
    }
    if (!Session().Send(false)) return true;
    TPeriod* chosen = Rows().Selected().empty() ? nullptr : ObjectAs<TPeriod>(Rows().Selected().front());
    TfmVisualizer form(chosen);
    Dialogs().RunModal(&ShowPeriodsVisualizer, form);
    return true;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmPeriods, TRefEditRules> {
   public:
    using TFormRules<TfmPeriods, TRefEditRules>::TFormRules;

    // An excluding detail belongs to the period it excludes from: copies only.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      auto* detail = ObjectAs<TPeriodDetail>(item);
      if (flag == 0 && detail != nullptr && detail->GetDateFlag(dfExcPeriod)) return false;
      return IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent);
    }
    std::string GetItemImageName(TReferentItem* item) override {
      auto* detail = ObjectAs<TPeriodDetail>(item);
      if (detail == nullptr) return IRefEditRowPolicy::GetItemImageName(item);
      // Composed and added to the common images the first time its key is asked for.
      PeriodDetailImageIndex(*detail);
      return PeriodDetailImageKey(*detail);
    }
  };

 private:
  TRules rules_{*this};
};

TfmRefEdit* MakePeriods(TUserDialogs& dialogs) { return new TfmPeriods(dialogs); }

const TRefEditFormClassInfo kPeriodsForms[] = {{"TfmPeriods", &MakePeriods}};

}  // namespace

TRefEditFormClass FindPeriodsEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kPeriodsForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
