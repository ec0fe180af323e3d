// "Open usage" of any editor window: the usage form an editor declares for
// its items, and the item or group it hands over to that form.
#include <algorithm>

#include "core/text/localize.h"
#include "refedit/tree/classsource.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"

namespace vq {

void TfmRefEdit::SetUsageForm(TRefEditFormClass formClass, const std::vector<TClass>& classes,
                              const std::string& caption) {
  std::vector<TClass> kept;
  std::copy_if(classes.begin(), classes.end(), std::back_inserter(kept), [](TClass cls) { return cls != nullptr; });
  if (formClass == nullptr || kept.empty()) {
    usageForm_ = nullptr;
    usageClasses_.clear();
    usageHint_.clear();
    return;
  }
  const std::string noun = caption.empty() ? GetClassCaptionPlural(kept.front()) : caption;
  usageHint_ = noun.empty() ? std::string() : Format(Translate("Open usage conditions list of %s"), {TVarRec(noun)});
  usageForm_ = formClass;
  usageClasses_ = std::move(kept);
}

bool TfmRefEdit::UsageVisible() const { return usageForm_ != nullptr && !usageClasses_.empty(); }

void TfmRefEdit::FindUsageTarget(TReferentItem*& item, TReferentItem*& group) {
  item = nullptr;
  group = nullptr;
  const auto declared = [this](TReferentItem* candidate) {
    return candidate != nullptr &&
           std::find(usageClasses_.begin(), usageClasses_.end(), candidate->ClassType()) != usageClasses_.end();
  };
  const bool propertiesPage = PropertiesPage();
  if (!propertiesPage) {
    auto it = std::find_if(rows_.Selected().begin(), rows_.Selected().end(), declared);
    if (it != rows_.Selected().end()) item = *it;
  }
  if (item == nullptr && treeSource_) {
    for (TReferentItem* selected : rows_.Selected())
      if ((group = treeSource_->Parent(selected)) != nullptr) break;
  }
  if (propertiesPage || group == nullptr) {
    const std::vector<TReferentItem*>& groups = SelectedGroups();
    auto it = std::find_if(groups.begin(), groups.end(), declared);
    group = it != groups.end() ? *it : nullptr;
  }
}

TfmRefEdit* TfmRefEdit::ExecuteUsage() {
  if (!UsageVisible()) return nullptr;
  TReferentItem* item = nullptr;
  TReferentItem* group = nullptr;
  FindUsageTarget(item, group);
  TfmRefEdit* form = OpenRefEditFormHook(usageForm_, Dialogs());
  if (form == nullptr) return nullptr;
  if ((item == nullptr || !form->LocateItem(item)) && group != nullptr) form->LocateItem(group);
  return form;
}

}  // namespace vq
