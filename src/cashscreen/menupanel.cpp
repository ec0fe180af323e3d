#include "cashscreen/menupanel.h"

#include <cassert>

#include "rtl/sysutils.h"

namespace vq {

namespace {}  // namespace

// --- TGMenuItem

TGMenuItem::TGMenuItem(TCollection* collection)
    : TCollectionItem(collection), color_(kNoneColor), picture_(new TReusableBitmap), fontColor_(kNoneColor) {
  NotifyChange(0);
}

TGMenuItem::~TGMenuItem() { NotifyChange(2); }

tMenuPanel* TGMenuItem::Panel() const {
  auto* items = ObjectAs<TMenuItems>(Collection());
  return items ? ObjectAs<tMenuPanel>(items->OwnerComponent()) : nullptr;
}

TGCustomButton* TGMenuItem::ShownOn() const {
  tMenuPanel* panel = Panel();
  return panel ? panel->FindButtonByData(const_cast<TGMenuItem*>(this)) : nullptr;
}

void TGMenuItem::NotifyChange(int kind) {
  auto* items = ObjectAs<TMenuItems>(Collection());
  if (items && items->OnChange) items->OnChange(kind, this);
}

void TGMenuItem::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetText(value);
}

void TGMenuItem::SetColor(screen::TColor value) {
  if (value.Value() == color_) return;
  color_ = value.Value();
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetColor(color_);
}

void TGMenuItem::SetButtonStyle(TButtonStyle value) {
  if (value == buttonStyle_) return;
  buttonStyle_ = value;
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetButtonStyle(value);
}

void TGMenuItem::SetPicture(TBMP* value) {
  if (!value || value->Empty())
    picture_->Clear();
  else if (value != picture_->GetBitmap())
    picture_->GetBitmap()->Assign(value);
  TGCustomButton* b = ShownOn();
  if (!b) return;
  b->SetDisplayedPicture(IPtr<tNewReusableBitmap>(static_cast<tNewReusableBitmap*>(picture_.Get())));
  if (TScreenHost* host = Panel()->Host())
    host->PostMessage(Panel(), TScreenMessage{.Msg = BPM_RELINK, .WParam = 1, .Object = this});
}

void TGMenuItem::SetImageIndex(std::int32_t value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetImageIndex(value);
}

void TGMenuItem::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetTransparent(value);
}

void TGMenuItem::SetOnPress(TOnButtonPress value) {
  OnPress = value;
  if (TGCustomButton* b = ShownOn()) b->OnButtonPress = value;
}

void TGMenuItem::SetOnPressScript(TOnButtonPress value) {
  OnPressScript = value;
  if (TGCustomButton* b = ShownOn()) b->OnButtonPressScript = value;
}

void TGMenuItem::SetFontColor(screen::TColor value) {
  if (value.Value() == fontColor_) return;
  fontColor_ = value.Value();
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetFontColor(value);
}

void TGMenuItem::SetFontType(TFontType value) {
  if (value == fontType_) return;
  fontType_ = value;
  NotifyChange(1);
  if (TGCustomButton* b = ShownOn()) b->SetFontType(value);
}

void TGMenuItem::SetEnabled(bool value) {
  enabled_ = value;
  TGCustomButton* b = ShownOn();
  // At design time every button stays usable.
  if (b && !Panel()->Designing() && b->Enabled() != value) b->SetEnabled(value);
}

int TGMenuItem::ItemLevel() const {
  if (!text_.empty() && text_[0] == '\\') return -1;
  int spaces = 0;
  while (spaces < static_cast<int>(text_.size()) && text_[static_cast<size_t>(spaces)] == ' ') ++spaces;
  return spaces;
}

std::string TGMenuItem::DisplayName() const {
  const std::string trimmed = TrimRight(text_);
  const int level = ItemLevel();
  return level < 0 ? trimmed : std::string(static_cast<size_t>(5 * (level + 1)), ' ') + trimmed;
}

void TGMenuItem::Assign(TPersistent* source) {
  auto* other = ObjectAs<TGMenuItem>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  SetText(other->text_);
  SetColor(other->Color());
  SetButtonStyle(other->buttonStyle_);
  SetPicture(other->Picture());
  SetImageIndex(other->imageIndex_);
  SetTransparent(other->transparent_);
  SetOnPress(other->OnPress);
  SetOnPressScript(other->OnPressScript);
  SetFontColor(other->FontColor());
  SetFontType(other->fontType_);
  SetEnabled(other->enabled_);
  tag_ = other->tag_;
}

// --- TMenuItems

TMenuItems::TMenuItems(TComponent* owner) : TCollection(TGMenuItem::StaticClass()), owner_(owner) {}

int TMenuItems::IndexOf(const TGMenuItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == item) return i;
  return -1;
}

// --- tMenuPanel

tMenuPanel::tMenuPanel(TComponent* owner) : TCustomButtonPanel(owner), items_(std::make_unique<TMenuItems>(this)) {}

tMenuPanel::~tMenuPanel() {
  items_.reset();
  children_.Clear();
}

TList* tMenuPanel::GetChilds(TObject* parentObject, bool callAfter) {
  children_.Clear();
  auto* parent = ObjectAs<TGMenuItem>(parentObject);
  if (!parent) {
    for (int i = 0; i < items_->Count(); ++i)
      if (items_->Items(i)->ItemLevel() == 0 && SuitableItem(items_->Items(i), false)) children_.Add(items_->Items(i));
    return &children_;
  }
  const int depth = parent->ItemLevel();
  for (int i = items_->IndexOf(parent) + 1; i < items_->Count(); ++i) {
    TGMenuItem* item = items_->Items(i);
    if (item->ItemLevel() <= depth) break;
    if (item->ItemLevel() == depth + 1 && SuitableItem(item, false)) children_.Add(item);
  }
  TList* list = &children_;
  if (callAfter && AfterGetChilds) AfterGetChilds(this, list, parentObject);
  return list;
}

bool tMenuPanel::HasChilds(TObject* object) {
  auto* item = ObjectAs<TGMenuItem>(object);
  if (!item) return false;
  const int at = items_->IndexOf(item);
  return at >= 0 && at + 1 < items_->Count() && items_->Items(at + 1)->ItemLevel() == item->ItemLevel() + 1;
}

void tMenuPanel::ConnectObject(TObject* object, TGCustomButton* button) {
  auto* item = ObjectAs<TGMenuItem>(object);
  // Only the panel's own GetChilds supplies objects.
  assert(item && "a menu panel shows only its own items");
  if (!item) return;
  button->SetText(item->Text());
  if (auto* bp = ObjectAs<TBPButton>(button)) bp->SetData(item);
  if (item->FontColor().Value() != static_cast<std::int32_t>(clNone)) button->SetFontColor(item->FontColor());
  button->SetFontType(item->FontType());
  button->SetButtonStyle(item->ButtonStyle());
  button->SetTransparent(item->Transparent());
  button->SetEnabled(item->Enabled() && !Designing());
  if (item->Color().Value() != static_cast<std::int32_t>(clNone)) button->SetColor(item->Color().Value());
  if (!item->SharedPicture()->IsEmpty())
    button->SetDisplayedPicture(
        IPtr<tNewReusableBitmap>(static_cast<tNewReusableBitmap*>(item->SharedPicture().Get())));
  if (item->ImageIndex() != 0) button->SetImageIndex(item->ImageIndex());
  button->SetBackGroundColor(screen::TColor(ColorValue()));
  if (item->Operation != 0)
    button->OnButtonPress = MethodOf<&tMenuPanel::PostOperation>(this);
  else
    button->OnButtonPress = item->OnPress;
}

void tMenuPanel::PostOperation(TGCustomButton* button) {
  auto* bp = ObjectAs<TBPButton>(button);
  auto* item = bp ? ObjectAs<TGMenuItem>(bp->Data()) : nullptr;
  if (!item || item->Operation == 0) return;
  TScreenMessage m{.Msg = BCM_OPERATION, .WParam = item->Operation, .LParam = item->Parameter};
  if (TScreenHost* host = Host())
    host->PostMessage(this, m);
  else
    Perform(m);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TGMenuItem)
VQ_PROP(Text, &Self::Text, &Self::SetText);
VQ_PROP(Color, &Self::Color, &Self::SetColor).Default(static_cast<std::int32_t>(clNone));
VQ_PROP(ButtonStyle, &Self::ButtonStyle, &Self::SetButtonStyle).Default(bsPictureTop);
VQ_PROP(Picture, &Self::Picture, &Self::SetPicture);
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::SetImageIndex).Default(0);
VQ_PROP(Transparent, &Self::Transparent, &Self::SetTransparent).Default(true);
VQ_PROP(OnPress, &Self::OnPress, &Self::SetOnPress);
VQ_PROP(OnPressScript, &Self::OnPressScript, &Self::SetOnPressScript);
VQ_PROP(Operation, &Self::Operation, &Self::Operation).Default(0);
VQ_PROP(Parameter, &Self::Parameter, &Self::Parameter).Default(0);
VQ_PROP(FontColor, &Self::FontColor, &Self::SetFontColor).Default(static_cast<std::int32_t>(clNone));
VQ_PROP(FontType, &Self::FontType, &Self::SetFontType).Default(ftPropAuto);
VQ_PROP(Enabled, &Self::Enabled, &Self::SetEnabled).Default(true);
VQ_PROP(Tag, &Self::ItemTag, &Self::SetItemTag).Default(0);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMenuItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(tMenuPanel)
VQ_PROP(OnTradeObject, &Self::OnTradeObject, &Self::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &Self::OnTradeObjectScript, &Self::OnTradeObjectScript);
VQ_PROP(OnButtonPressed, &Self::OnButtonPressed, &Self::OnButtonPressed);
VQ_PROP(OnButtonPressedScript, &Self::OnButtonPressedScript, &Self::OnButtonPressedScript);
VQ_PROP(OnButtonPressedNotify, &Self::OnButtonPressedNotify, &Self::OnButtonPressedNotify);
VQ_PROP(OnButtonPressedNotifyScript, &Self::OnButtonPressedNotifyScript, &Self::OnButtonPressedNotifyScript);
VQ_PROP(Items, &Self::Items, &Self::SetItems);
VQ_END_CLASS

}  // namespace vq
