#include "refedit/window/refeditstore.h"

#include <memory>

#include "inspector/base/objinspector.h"
#include "inspector/grid/objgrid.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "ui/propstore.h"

namespace vq {

VQ_BEGIN_CLASS(TfmRefEditComponent)
VQ_PROP(TreeArrangeStyle, &Self::FTreeArrangeStyle, &Self::FTreeArrangeStyle);
VQ_PROP(ArrangeStyle, &Self::FArrangeStyle, &Self::FArrangeStyle);
VQ_PROP(ViewMode, &Self::FViewMode, &Self::FViewMode);
VQ_PROP(HelpVisible, &Self::FHelpVisible, &Self::FHelpVisible);
VQ_PROP(TmplVisible, &Self::FTmplVisible, &Self::FTmplVisible);
VQ_PROP(PropPanelClosed, &Self::FPropPanelClosed, &Self::FPropPanelClosed);
VQ_PROP(PropPanelWidth, &Self::FPropPanelWidth, &Self::FPropPanelWidth);
VQ_PROP(TreePanelWidth, &Self::FTreePanelWidth, &Self::FTreePanelWidth);
VQ_PROP(GridNavigation, &Self::FGridNavigation, &Self::FGridNavigation);
VQ_PROP(ActiveOIProperty, &Self::FActiveOIProperty, &Self::FActiveOIProperty);
VQ_PROP(TemplateIndex, &Self::FTemplateIndex, &Self::FTemplateIndex);
VQ_PROP(ListStyle, &Self::FListStyle, &Self::FListStyle);
VQ_END_CLASS

const char* const* RefEditStoredProperties(int& count) {
  static const char* const kNames[] = {"TreeArrangeStyle", "ArrangeStyle",     "ViewMode",       "HelpVisible",
                                       "TmplVisible",      "PropPanelClosed",  "PropPanelWidth", "TreePanelWidth",
                                       "GridNavigation",   "ActiveOIProperty", "TemplateIndex",  "ListStyle"};
  count = static_cast<int>(std::size(kNames));
  return kNames;
}

void TfmRefEdit::CreateStore() {
  storeComponent_ = new TfmRefEditComponent(nullptr, nullptr);
  storeComponent_->SetName("fmRefEdit");
  storeComponent_->MdiChild = owner_ != nullptr;
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = storePrefix_;
  int count = 0;
  const char* const* names = RefEditStoredProperties(count);
  store_->AddEntry(storeComponent_, std::vector<std::string>(names, names + count));
}

void TfmRefEdit::RestoreSettings() {
  if (store_ == nullptr) return;
  // Switching the store on reads the file into the component; what the file
  // lacks keeps the form's own choice.
  storeComponent_->FViewMode = rows_.ViewMode();
  storeComponent_->FListStyle = listStyle_;
  store_->SetActive(true);
  const TfmRefEditComponent& c = *storeComponent_;
  bool beep = false;
  rows_.Arrange().Write(static_cast<TvqArrangeStyle>(c.FArrangeStyle), false, beep);
  if (c.FViewMode >= vmList && c.FViewMode <= vmButtons) {
    askedView_ = static_cast<TvqViewMode>(c.FViewMode);
    // The view asked for shows where the form and the rows allow it; the list stands in otherwise.
    rows_.SetViewMode(ViewModeAllowed(askedView_) ? askedView_ : vmList);
  }
  if (c.FListStyle >= 0 && c.FListStyle <= kReportListStyle) listStyle_ = c.FListStyle;
  helpVisible_ = c.FHelpVisible;
  tmplVisible_ = c.FTmplVisible;
  propPanelClosed_ = c.FPropPanelClosed;
  if (c.FGridNavigation >= eaStay && c.FGridNavigation <= eaDown)
    gridNavigation_ = static_cast<TvqGridEnterAction>(c.FGridNavigation);
  activeOIProperty_ = c.FActiveOIProperty;
  activePropPending_ = !activeOIProperty_.empty();
  if (tree_ && c.FTreeArrangeStyle >= asAuto && c.FTreeArrangeStyle <= asNone)
    tree_->SetArrangeStyle(static_cast<TvqArrangeStyle>(c.FTreeArrangeStyle));
  if (c.FTreePanelWidth > 0) panels_.Tree = treePanelWidth_ = c.FTreePanelWidth;
  if (c.FPropPanelWidth > 0) panels_.Right = propPanelWidth_ = c.FPropPanelWidth;
}

void TfmRefEdit::SaveSettings() {
  if (store_ == nullptr || !store_->Active()) return;
  TfmRefEditComponent& c = *storeComponent_;
  c.FArrangeStyle = rows_.Arrange().Stored();
  c.FViewMode = askedView_;
  c.FListStyle = listStyle_;
  c.FHelpVisible = helpVisible_;
  c.FTmplVisible = tmplVisible_;
  c.FPropPanelClosed = propPanelClosed_;
  c.FGridNavigation = gridNavigation_;
  // The row focused now, else the one restored (nothing inspected since).
  const std::string focused = inspector_->GetFocusedPropName();
  c.FActiveOIProperty = focused.empty() ? activeOIProperty_ : focused;
  if (tree_) c.FTreeArrangeStyle = tree_->ArrangeStyle();
  c.FTreePanelWidth = treePanelWidth_;
  c.FPropPanelWidth = propPanelWidth_;
  store_->Store();
}

void TfmRefEdit::FreeStore() {
  if (storeComponent_ == nullptr) return;
  // The component owns the store.
  storeComponent_->Free();
  storeComponent_ = nullptr;
  store_ = nullptr;
}

}  // namespace vq
