#include "designers/forms/actncommon.h"

#include <memory>

#include "cashscreen/savingpanel.h"
#include "core/text/localize.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

struct TTemplates {
  std::unique_ptr<THallButton> Style;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool SizeSaved = false;
};

TTemplates& Templates() {
  static TTemplates templates;
  return templates;
}

// Copies the style properties one by one, in their order.
void CopyStyle(THallButton* from, THallButton* to) {
  for (const std::string& name : StyleTemplateProperties()) {
    const TPropInfo* get = from->ClassType()->FindProperty(name);
    const TPropInfo* set = to->ClassType()->FindProperty(name);
    if (!get || !set || !get->HasGetter() || !set->HasSetter()) continue;
    SetOrdProp(to, set, GetOrdProp(from, get));
  }
}

}  // namespace

const std::vector<std::string>& StyleTemplateProperties() {
  static const std::vector<std::string> names{"Transparent", "BorderWidth", "BorderColor",  "Visible",   "Enabled",
                                              "Color",       "Down",        "ButtonLayout", "GradColor", "ShadowWidth",
                                              "ButtonStyle", "FontType",    "FontColor"};
  return names;
}

THallButton* StyleTemplate() { return Templates().Style.get(); }

void ResetComponentTemplates() { Templates() = TTemplates{}; }

void TActnCommon::UpdateAction(const std::vector<TComponent*>&, TCommonActionState&) {}
void TActnCommon::Execute(const std::vector<TComponent*>&) {}

void UpdateCommonAction(TActnCommon& command, const std::vector<TComponent*>& selection, TCommonActionState& action) {
  command.UpdateAction(selection, action);
  action.Caption = Translate(action.Caption);
}

void TactnVisualComponentSaveStyle::UpdateAction(const std::vector<TComponent*>&, TCommonActionState& action) {
  action.Caption = "Save style as template";
}

void TactnVisualComponentSaveStyle::Execute(const std::vector<TComponent*>& selection) {
  auto* button = selection.empty() ? nullptr : ObjectAs<THallButton>(selection.front());
  if (!button) return;
  if (!Templates().Style) Templates().Style = std::make_unique<THallButton>();
  CopyStyle(button, Templates().Style.get());
}

void TactnVisualComponentLoadStyle::UpdateAction(const std::vector<TComponent*>&, TCommonActionState& action) {
  action.Caption = "Load style template";
  action.Enabled = Templates().Style != nullptr;
}

void TactnVisualComponentLoadStyle::Execute(const std::vector<TComponent*>& selection) {
  THallButton* style = Templates().Style.get();
  if (!style) return;
  for (TComponent* c : selection) {
    auto* button = ObjectAs<THallButton>(c);
    if (!button) break;
    CopyStyle(style, button);
  }
}

void TactnVisualComponentSavePlace::UpdateAction(const std::vector<TComponent*>&, TCommonActionState& action) {
  action.Caption = "Save size as template";
}

void TactnVisualComponentSavePlace::Execute(const std::vector<TComponent*>& selection) {
  auto* panel = selection.empty() ? nullptr : ObjectAs<TBasePanel>(selection.front());
  if (!panel) return;
  Templates().Width = panel->Width();
  Templates().Height = panel->Height();
  Templates().SizeSaved = true;
}

void TactnVisualComponentLoadPlace::UpdateAction(const std::vector<TComponent*>&, TCommonActionState& action) {
  action.Caption = "Load size template";
  action.Enabled = Templates().SizeSaved;
}

void TactnVisualComponentLoadPlace::Execute(const std::vector<TComponent*>& selection) {
  if (!Templates().SizeSaved) return;
  for (TComponent* c : selection) {
    auto* panel = ObjectAs<TBasePanel>(c);
    if (!panel) break;
    panel->SetWidth(Templates().Width);
    panel->SetHeight(Templates().Height);
  }
}

}  // namespace vq
