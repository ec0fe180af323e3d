// The property-group view: a group of properties (system parameter 292, a
// regular expression over property names) opened from its row in a window
// of its own, an inspector over the same objects showing only the
// properties whose names match. The pattern runs under a match limit; a
// pattern that does not compile hides nothing. GUI thread only.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "inspector/base/objinspector.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"

namespace vq {

// A property-name pattern (without regard to case) under a match limit.
class TPropsGroupPattern {
 public:
  explicit TPropsGroupPattern(const std::string& expression);
  ~TPropsGroupPattern();
  // True for every name when the expression does not compile.
  bool Matches(const std::string& name) const;
  bool Valid() const { return code_ != nullptr; }

 private:
  struct TCode;
  TCode* code_ = nullptr;
};

// The window's model: the inspector over the objects with the filter, and
// whether anything changed; its editors ask through dialogs.
class TPropFormViewPropsGroupModel {
 public:
  TPropFormViewPropsGroupModel(const std::vector<TObject*>& objects, const std::string& expression,
                               TUserDialogs& dialogs);
  TvqInspectorModel Inspector;
  bool Modified = false;

 private:
  TPropsGroupPattern pattern_;
};

class TPropFormViewPropsGroup : public QDialog {
  Q_OBJECT
 public:
  explicit TPropFormViewPropsGroup(TPropFormViewPropsGroupModel& model, QWidget* parent = nullptr);
};

bool DefaultShowPropsGroupForm(TPropFormViewPropsGroupModel& model);

class TPropEditViewPropsGroup : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditViewPropsGroup, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  // The window over the inspected objects; nothing changed ends the edit
  // with EPropertyUnchanged.
  void ButtonClick(TEditInfo& info) override;
  // The expression of the row's group (its index).
  virtual std::string GroupExpression();
};

void RegisterPropsGroupViewEditor();

}  // namespace vq
