// The editor window's published properties as its property store keeps
// them in "user.ini" (the user's own file; "dflt.ini" holds the defaults
// the resets read), under the window's store prefix (form class, and
// "_modal", "_first" or "_next"): orders, view mode, list style, help
// bar, template bar, right panel state and the panel widths. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/formplacement.h"

namespace vq {

class TfmRefEditComponent : public TvqFormComponent {
  VQ_OBJECT(TfmRefEditComponent, TvqFormComponent)

 public:
  using TvqFormComponent::TvqFormComponent;
  // TvqArrangeStyle, TvqViewMode and TvqGridEnterAction by their numbers.
  int32_t FTreeArrangeStyle = 0;
  int32_t FArrangeStyle = 0;
  int32_t FViewMode = 0;
  bool FHelpVisible = true;
  bool FTmplVisible = false;
  bool FPropPanelClosed = false;
  int32_t FPropPanelWidth = 0;
  int32_t FTreePanelWidth = 0;
  int32_t FGridNavigation = 0;
  std::string FActiveOIProperty;
  int32_t FTemplateIndex = 0;
  // The view's TListViewStyle by its number.
  int32_t FListStyle = 3;
};

// The stored properties, in the store's order.
const char* const* RefEditStoredProperties(int& count);

}  // namespace vq
