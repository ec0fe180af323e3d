// Style and size templates of cash-screen components: four commands a
// designer binds to its menu actions and runs on its selection. The style
// template (a hall button's look) and the size template are process-wide,
// so they carry from one designer window to another. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace vq {

class TComponent;
class THallButton;

// What a command shows on its menu action.
struct TCommonActionState {
  std::string Caption;
  bool Enabled = true;
};

class TActnCommon : public TObject {
 public:
  virtual void UpdateAction(const std::vector<TComponent*>& selection, TCommonActionState& action);
  virtual void Execute(const std::vector<TComponent*>& selection);
};

class TactnVisualComponentSaveStyle : public TActnCommon {
 public:
  void UpdateAction(const std::vector<TComponent*>& selection, TCommonActionState& action) override;
  void Execute(const std::vector<TComponent*>& selection) override;
};

class TactnVisualComponentLoadStyle : public TActnCommon {
 public:
  void UpdateAction(const std::vector<TComponent*>& selection, TCommonActionState& action) override;
  void Execute(const std::vector<TComponent*>& selection) override;
};

class TactnVisualComponentSavePlace : public TActnCommon {
 public:
  void UpdateAction(const std::vector<TComponent*>& selection, TCommonActionState& action) override;
  void Execute(const std::vector<TComponent*>& selection) override;
};

class TactnVisualComponentLoadPlace : public TActnCommon {
 public:
  void UpdateAction(const std::vector<TComponent*>& selection, TCommonActionState& action) override;
  void Execute(const std::vector<TComponent*>& selection) override;
};

// The command's UpdateAction, then its caption translated.
void UpdateCommonAction(TActnCommon& command, const std::vector<TComponent*>& selection, TCommonActionState& action);

// The thirteen properties a style carries, in the order they are copied.
const std::vector<std::string>& StyleTemplateProperties();
// The style template (null before a style was saved).
THallButton* StyleTemplate();
// Forgets both templates (tests).
void ResetComponentTemplates();

}  // namespace vq
