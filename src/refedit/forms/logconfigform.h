// The log configuration (which properties of each class are logged, one
// True/False row per property of the class a class info describes) and the
// plain editor of the class infos. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "inspector/editors/stdeditors.h"
#include "refedit/window/refeditreg.h"

namespace vq {

class TClassInfoItem;

// A row standing for one property of the class a class info describes:
// "True" while changes of the property are logged.
class TLogPropEdit : public TvqBoolProperty {
  VQ_PROPERTY_EDITOR(TLogPropEdit, TvqBoolProperty);
  void GetName(std::string& name) override { name = PropName; }
  bool HasAttribute(int attribute) override;
  void GetValues(const TvqGetValueProc& proc) override {}
  void GetValueText(std::string& text) override;
  // "True" (exactly) logs the property for every inspected class info, any
  // other text stops logging it.
  void internalSetValue(const std::string& value) override;

  std::string PropName;
};

// A log row for name, bound to info.
TLogPropEdit* MakeLogPropEdit(TClassInfoItem* info, const std::string& name);

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindLogConfigEditorForm(std::string_view name);

}  // namespace vq
