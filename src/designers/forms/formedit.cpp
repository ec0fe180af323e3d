#include "designers/forms/formedit.h"

#include "cashscreen/bbuttons.h"
#include "cashscreen/screenio.h"
#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "designers/forms/noticebtn.h"
#include "rtl/streams.h"

namespace vq {

namespace {

bool IsScreenClass(TClass cls) {
  return cls && cls->InheritsFrom(TVisualComponent::StaticClass()) && cls->CanCreateOwned();
}

// Creates registered cash-screen components inside the component whose block
// holds them, and the event storage and timers directly on the form; nothing
// else.
class TStoredFormReader : public tStdFormReader {
 public:
  TStoredFormReader(std::string_view data, TStringList* names) : tStdFormReader(data, 0, names, nullptr) {}

  void ReadForm(TvqStoredForm* form) {
    form_ = form;
    ReadRootComponent(form);
  }

  TComponent* CreateChild(const std::string& className, TComponent* parent) override {
    TClass cls = GetClass(className);
    if (cls == TCashFormEventStorage::StaticClass() || IsNonVisualScreenClass(cls))
      return parent == form_ ? tStdFormReader::CreateChild(className, parent) : nullptr;
    auto* container = ObjectAs<TVisualComponent>(parent);
    if (!IsScreenClass(cls) || cls->InheritsFrom(TAncestorForm::StaticClass()) || !container ||
        !container->AcceptsControls())
      return nullptr;
    auto* child = static_cast<TVisualComponent*>(tStdFormReader::CreateChild(className, parent));
    if (child) child->SetParent(container);
    return child;
  }

 private:
  TvqStoredForm* form_ = nullptr;
};

// The class name the binary stream's root names.
std::string RootClassName(const std::string& binary) {
  size_t at = 4;
  if (at < binary.size() && (static_cast<unsigned char>(binary[at]) & 0xF0) == 0xF0) {
    const bool indexed = static_cast<unsigned char>(binary[at]) & 2;
    ++at;
    if (indexed && at < binary.size()) {
      const int tag = static_cast<unsigned char>(binary[at]);
      at += 1 + (tag == 2 ? 1 : tag == 3 ? 2 : 4);
    }
  }
  if (at >= binary.size()) throw EComponentStreamError("Invalid stream format", static_cast<int64_t>(at));
  const size_t len = static_cast<unsigned char>(binary[at]);
  if (at + 1 + len > binary.size()) throw EComponentStreamError("Invalid stream format", static_cast<int64_t>(at));
  return binary.substr(at + 1, len);
}

}  // namespace

void TControlScrollBar::Assign(TPersistent* source) {
  auto* other = ObjectAs<TControlScrollBar>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  ButtonSize = other->ButtonSize;
  Color = other->Color;
  Increment = other->Increment;
  Margin = other->Margin;
  ParentColor = other->ParentColor;
  Position = other->Position;
  Range = other->Range;
  Smooth = other->Smooth;
  Size = other->Size;
  Style = other->Style;
  ThumbSize = other->ThumbSize;
  Tracking = other->Tracking;
  Visible = other->Visible;
}

TvqStoredForm::TvqStoredForm(TComponent* owner)
    : Tvq7CashForm(owner),
      horzScrollBar_(std::make_unique<TControlScrollBar>()),
      vertScrollBar_(std::make_unique<TControlScrollBar>()) {}

TvqStoredForm::~TvqStoredForm() = default;

TCashFormEventStorage::TCashFormEventStorage(TComponent* owner)
    : TComponent(owner), eventHandlers_(std::make_unique<TStringList>()) {}

bool TFormEditInPlaceDesigner::HandleKey(TBasePanel* component, std::int32_t& key, bool flag) {
  if (flag || !component || !component->Designing()) return false;
  if (auto* button = ObjectAs<TGButton>(component)) {
    std::string caption = button->Text();
    if (key == 8) {
      if (!caption.empty()) caption.pop_back();
    } else if (KeyText) {
      caption += KeyText(key);
    }
    button->SetText(caption);
  }
  return true;
}

TFormEditInPlaceDesigner& FormEditInPlaceDesigner() {
  static TFormEditInPlaceDesigner designer;
  return designer;
}

void InstallFormEditInPlaceDesigner() { SetInPlaceDesigner(&FormEditInPlaceDesigner()); }

void RegisterStoredFormClasses() {
  RegisterCashScreenClasses();
  RegisterNoticeButton();
  RegisterClasses({TAncestorForm::StaticClass(), Tvq7CashForm::StaticClass(), TvqStoredForm::StaticClass(),
                   TCashFormEventStorage::StaticClass(), TControlScrollBar::StaticClass()});
}

void LoadStoredForm(TvqStoredForm* form, const std::string& text, tEventList* events) {
  const std::string binary = ScreenStreamBinary(text);
  while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
  if (events) events->Clear();
  TStringList names;
  TStoredFormReader reader(binary, events ? &names : nullptr);
  reader.ReadForm(form);
  if (events) KeepHandlerNames(form, names, *events);
}

std::unique_ptr<TvqStoredForm> CreateStoredForm(const std::string& text, tEventList* events) {
  const std::string binary = ScreenStreamBinary(text);
  const std::string className = RootClassName(binary);
  if (GetClass(className) != TvqStoredForm::StaticClass())
    throw Exception("Class " + className + " is not a stored form");
  auto form = std::make_unique<TvqStoredForm>();
  LoadStoredForm(form.get(), binary, events);
  return form;
}

bool IsStoredFormStream(const std::string& text) {
  try {
    return GetClass(RootClassName(ScreenStreamBinary(text))) == TvqStoredForm::StaticClass();
  } catch (const Exception&) {
    return false;
  }
}

std::string SaveStoredForm(TvqStoredForm* form, tEventList* events) {
  return SaveComponentToString(form, events, false);
}

TCashFormEventStorage* FindEventStorage(TComponent* form) {
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* storage = ObjectAs<TCashFormEventStorage>(form->Components(i))) return storage;
  return nullptr;
}

VQ_BEGIN_CLASS(TControlScrollBar)
VQ_PROP(ButtonSize, &Self::ButtonSize, &Self::ButtonSize).Default(0);
VQ_PROP(Color, &Self::Color, &Self::Color).Default(static_cast<std::int32_t>(0xFF000014));
VQ_PROP(Increment, &Self::Increment, &Self::Increment).Default(8);
VQ_PROP(Margin, &Self::Margin, &Self::Margin).Default(0);
VQ_PROP(ParentColor, &Self::ParentColor, &Self::ParentColor).Default(true);
VQ_PROP(Position, &Self::Position, &Self::Position).Default(0);
VQ_PROP(Range, &Self::Range, &Self::Range).Default(0);
VQ_PROP(Smooth, &Self::Smooth, &Self::Smooth).Default(false);
VQ_PROP(Size, &Self::Size, &Self::Size).Default(0);
VQ_PROP(Style, &Self::Style, &Self::Style).Default(ssRegular);
VQ_PROP(ThumbSize, &Self::ThumbSize, &Self::ThumbSize).Default(0);
VQ_PROP(Tracking, &Self::Tracking, &Self::Tracking).Default(false);
VQ_PROP(Visible, &Self::Visible, &Self::Visible).Default(true);
VQ_END_CLASS

VQ_BEGIN_CLASS(TvqStoredForm)
VQ_PROP(HorzScrollBar, &Self::HorzScrollBar, &Self::SetHorzScrollBar);
VQ_PROP(VertScrollBar, &Self::VertScrollBar, &Self::SetVertScrollBar);
VQ_PROP(AutoScroll, &Self::AutoScroll, &Self::SetAutoScroll).Default(true);
VQ_PROP(Caption, &Self::Caption, &Self::SetCaption);
VQ_PROP(Ctl3D, &Self::Ctl3D, &Self::SetCtl3D).Default(true);
VQ_PROP(Left, &Self::Left, &Self::SetLeft);
VQ_PROP(Top, &Self::Top, &Self::SetTop);
VQ_PROP(Height, &Self::Height, &Self::SetHeight);
VQ_PROP(Width, &Self::Width, &Self::SetWidth);
VQ_PROP(OnActivate, &Self::OnActivate, &Self::OnActivate);
VQ_PROP(OnCanResize, &Self::OnCanResize, &Self::OnCanResize);
VQ_PROP(OnClose, &Self::OnClose, &Self::OnClose);
VQ_PROP(OnCloseQuery, &Self::OnCloseQuery, &Self::OnCloseQuery);
VQ_PROP(OnConstrainedResize, &Self::OnConstrainedResize, &Self::OnConstrainedResize);
VQ_PROP(OnContextPopup, &Self::OnContextPopup, &Self::OnContextPopup);
VQ_PROP(OnDblClick, &Self::OnDblClick, &Self::OnDblClick);
VQ_PROP(OnDeactivate, &Self::OnDeactivate, &Self::OnDeactivate);
VQ_PROP(OnDockDrop, &Self::OnDockDrop, &Self::OnDockDrop);
VQ_PROP(OnDockOver, &Self::OnDockOver, &Self::OnDockOver);
VQ_PROP(OnDragDrop, &Self::OnDragDrop, &Self::OnDragDrop);
VQ_PROP(OnDragOver, &Self::OnDragOver, &Self::OnDragOver);
VQ_PROP(OnEndDock, &Self::OnEndDock, &Self::OnEndDock);
VQ_PROP(OnGetSiteInfo, &Self::OnGetSiteInfo, &Self::OnGetSiteInfo);
VQ_PROP(OnHelp, &Self::OnHelp, &Self::OnHelp);
VQ_PROP(OnKeyDown, &Self::OnKeyDown, &Self::OnKeyDown);
VQ_PROP(OnKeyPress, &Self::OnKeyPress, &Self::OnKeyPress);
VQ_PROP(OnKeyUp, &Self::OnKeyUp, &Self::OnKeyUp);
VQ_PROP(OnMouseDown, &Self::OnMouseDown, &Self::OnMouseDown);
VQ_PROP(OnMouseMove, &Self::OnMouseMove, &Self::OnMouseMove);
VQ_PROP(OnMouseUp, &Self::OnMouseUp, &Self::OnMouseUp);
VQ_PROP(OnMouseWheel, &Self::OnMouseWheel, &Self::OnMouseWheel);
VQ_PROP(OnMouseWheelDown, &Self::OnMouseWheelDown, &Self::OnMouseWheelDown);
VQ_PROP(OnMouseWheelUp, &Self::OnMouseWheelUp, &Self::OnMouseWheelUp);
VQ_PROP(OnPaint, &Self::OnPaint, &Self::OnPaint);
VQ_PROP(OnResize, &Self::OnResize, &Self::OnResize);
VQ_PROP(OnShortCut, &Self::OnShortCut, &Self::OnShortCut);
VQ_PROP(OnStartDock, &Self::OnStartDock, &Self::OnStartDock);
VQ_PROP(OnUnDock, &Self::OnUnDock, &Self::OnUnDock);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashFormEventStorage)
VQ_PROP(EventHandlers, &Self::EventHandlers, &Self::SetEventHandlers);
VQ_END_CLASS

}  // namespace vq
