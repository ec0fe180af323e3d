#include "cashscreen/savingpanel.h"

#include <cctype>

#include "cashscreen/buttonpanel.h"
#include "cashscreen/keyboards.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/screenio.h"
#include "cashscreen/selectorpanel.h"
#include "cashscreen/tabcontrols.h"
#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

void SetDesigningState(TComponent* c, bool designing, bool setChildren) {
  if (designing)
    c->IncludeState(csDesigning);
  else
    c->ExcludeState(csDesigning);
  if (!setChildren) return;
  for (int i = 0; i < c->ComponentCount(); ++i) SetDesigningState(c->Components(i), designing, true);
}

// True when the chain of visual parents of c reaches panel (c itself counts).
bool LiesInside(const TVisualComponent* c, const TVisualComponent* panel) {
  for (; c; c = c->Parent())
    if (c == panel) return true;
  return false;
}

bool IsScreenClass(TClass cls) { return cls->InheritsFrom(TVisualComponent::StaticClass()); }

}  // namespace

std::vector<std::int32_t> GridDotPositions(std::int32_t size, std::int32_t step) {
  std::vector<std::int32_t> at;
  // A step below 1 would never advance: no grid then.
  if (step < 1) return at;
  for (std::int64_t a = 0; a < size; a += step) at.push_back(static_cast<std::int32_t>(a + step - 1));
  return at;
}

TSavingPanel::TSavingPanel(TComponent* owner) : TGBMPPanel(owner) {
  SetName("SavingPanel");
  SetTransparent(true);
  SetAcceptsControls(true);
}

void TSavingPanel::SaveToString(std::string& text) { text = SaveComponentToString(this, nullptr, false); }

void TSavingPanel::LoadFromString(const std::string& text) {
  ClearChildren();
  if (text.empty()) return;
  TStringStream probe(text);
  const int form = DetectComponentStreamFormat(probe);
  if (form == kComponentStreamBinary || form == kComponentStreamText) {
    // The screen reader creates only cash-screen classes, placed in their parents.
    LoadScreen(this, text);
  } else {
    // Stored data must not pick data sources or any other registered class.
    TComponentClassFilterScope only(IsScreenClass);
    LoadComponentFromString(this, text, 0, nullptr);
  }
  // Components read while designing belong to the designed form.
  TComponent* childOwner = GetChildOwner();
  if (childOwner == this) return;
  std::vector<TComponent*> moved;
  for (int i = 0; i < ComponentCount(); ++i) moved.push_back(Components(i));
  for (TComponent* c : moved) {
    RemoveComponent(c);
    childOwner->InsertComponent(c);
  }
}

void TSavingPanel::ClearChildren() {
  while (ControlCount() > 0) Controls(ControlCount() - 1)->Free();
}

void TSavingPanel::SetColor(std::int32_t value) {
  if (value == ColorValue()) return;
  TGBMPPanel::SetColor(value);
  if (OnColorChange) OnColorChange(this);
}

void TSavingPanel::SetShowGrid(bool value) {
  if (value == showGrid_) return;
  showGrid_ = value;
  Repaint();
}

void TSavingPanel::SetGridStep(std::int32_t value) {
  if (value == gridStep_) return;
  gridStep_ = value;
  Repaint();
}

void TSavingPanel::SetDesigningTree(bool designing, bool setChildren) {
  SetDesigningState(this, designing, setChildren);
  TComponent* owner = Owner();
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* c = ObjectAs<TVisualComponent>(owner->Components(i));
    if (c && c != this && LiesInside(c, this)) SetDesigningState(c, designing, setChildren);
  }
}

TComponent* TSavingPanel::GetChildOwner() { return Designing() && Owner() ? Owner() : this; }

void TSavingPanel::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  if (!Designing()) {
    TGBMPPanel::GetChildren(proc, root);
    return;
  }
  TComponent* owner = Owner();
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* c = ObjectAs<TVisualComponent>(owner->Components(i));
    if (c && c->Parent() == this) proc(c);
  }
}

void TSavingPanel::SetName(const std::string& name) {
  TComponent* owner = Owner();
  TComponent* same = owner && !name.empty() ? owner->FindComponent(name) : nullptr;
  // Renaming the panel to its own name keeps it.
  if (!same || same == this) {
    TGBMPPanel::SetName(name);
    return;
  }
  std::string base = same->Name();
  while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
  for (int n = 1;; ++n) {
    const std::string candidate = base + std::to_string(n);
    if (!owner->FindComponent(candidate)) {
      TGBMPPanel::SetName(candidate);
      return;
    }
  }
}

void TSavingPanel::PaintFrame() {
  TGBMPPanel::PaintFrame();
  if (!showGrid_) return;
  const std::vector<std::int32_t> xs = GridDotPositions(Width(), gridStep_);
  const std::vector<std::int32_t> ys = GridDotPositions(Height(), gridStep_);
  const TColor rgb = ResolveColor(ColorValue());
  const auto inverse = static_cast<std::int32_t>(rgb ^ 0xFFFFFFu);
  for (std::int32_t y : ys) {
    if (y >= Height()) continue;
    for (std::int32_t x : xs)
      if (x < Width()) FillRectClipped(x, y, 1, 1, inverse);
  }
}

void THallButton::SetSyncProperties(bool value) {
  if (value == syncProperties_) return;
  syncProperties_ = value;
  if (syncDepth_ > 1 || LoadingOrReading() || !OnSync) return;
  {
    ++syncDepth_;
    ScopeExit lower([this] { --syncDepth_; });
    OnSync(this);
  }
  syncProperties_ = value;
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TSavingPanel)
VQ_PROP(Picture, &TGBMPPanel::Picture, &TGBMPPanel::SetPicture).Stored(false);
VQ_PROP(PanelStyle, &TGBMPPanel::PanelStyle, &TGBMPPanel::SetPanelStyle).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(THallButton)
VQ_PROP(Picture, &THallButton::Picture, &THallButton::SetPicture).Stored(false);
VQ_PROP_T(Name, VQ_TYPEINFO(TComponentName), &TComponent::Name, &TComponent::SetName).Stored(false);
VQ_PROP(BtnType, &THallButton::BtnType, &THallButton::SetBtnType).Default(sbNone);
VQ_PROP(SyncProperties, &THallButton::SyncProperties, &THallButton::SetSyncProperties).Default(true);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCShowItem)
VQ_END_CLASS

void RegisterCashScreenContainers() {
  RegisterClasses(
      {TSavingPanel::StaticClass(), TButtonPanel::StaticClass(), TBPButton::StaticClass(), tMenuPanel::StaticClass()});
  RegisterClass(THallButton::StaticClass());
  RegisterSelectorClasses();
  RegisterClasses({TGTabControl::StaticClass(), TGPageControl::StaticClass(), TGTabSheet::StaticClass(),
                   TVKeyboard::StaticClass(), TNumberKeyboard::StaticClass()});
}

}  // namespace vq
