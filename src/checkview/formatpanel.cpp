#include "checkview/formatpanel.h"

#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "checkview/vwitem.h"
#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "rtl/streams.h"

namespace vq {

// --- TColorScheme

void TColorScheme::Assign(TPersistent* source) {
  if (auto* s = ObjectAs<TColorScheme>(source)) {
    Color = s->Color;
    FontColor = s->FontColor;
    SelColor = s->SelColor;
    SelFontColor = s->SelFontColor;
    return;
  }
  TPersistent::Assign(source);
}

// --- TFormatPanel

namespace {

std::unique_ptr<TColorScheme> DefaultScheme(int first) {
  return std::make_unique<TColorScheme>(SchemeColorValue(first), SchemeColorValue(first + 1),
                                        SchemeColorValue(first + 2), SchemeColorValue(first + 3));
}

}  // namespace

TFormatPanel::TFormatPanel(TComponent* owner) : TFormatPanelBase(owner) {
  // Scheme entries 0x70.. in the order ColorScheme, Printed, Fixed, Closed, Deleted.
  schemes_[0] = DefaultScheme(0x70);
  schemes_[1] = DefaultScheme(0x80);
  schemes_[2] = DefaultScheme(0x7C);
  schemes_[3] = DefaultScheme(0x74);
  schemes_[4] = DefaultScheme(0x78);
  SetAcceptsControls(true);
}

TFormatPanel::~TFormatPanel() = default;

namespace {

TLineFormat* FirstLineChild(const TVisualComponent& panel) {
  for (int i = 0; i < panel.ControlCount(); ++i)
    if (auto* line = ObjectAs<TLineFormat>(panel.Controls(i))) return line;
  return nullptr;
}

}  // namespace

std::int32_t TFormatPanel::FormatWidth() const {
  TLineFormat* line = FirstLineChild(*this);
  return line ? line->Width() : Width();
}

void TFormatPanel::SetFormatWidth(std::int32_t value) {
  SetWidth(value);
  if (TLineFormat* line = FirstLineChild(*this)) line->SetWidth(value);
}

// --- TDfmFormat

TDfmFormat::TDfmFormat(TComponent* owner) : TFormatPanel(owner) {
  // While designing, its lines belong to the designed form beside it.
  ListenToOwner();
}

std::int32_t TDfmFormat::GetFirstLineWidth() const { return firstLine_ ? firstLine_->Width() : 0; }

bool TDfmFormat::HasPostLine() const {
  if (FormatKey != 7 && FormatKey != 40) return false;
  TLineFormat* post = lines_[10];
  return post && post->Visible() && post->Enabled();
}

void TDfmFormat::BuildLineTable() {
  lines_.fill(nullptr);
  firstLine_ = nullptr;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* line = ObjectAs<TLineFormat>(Controls(i));
    if (!line || (line->Children().empty() && !line->Cycle())) continue;
    lines_[line->Line()] = line;
    if (!firstLine_) firstLine_ = line;
  }
}

void TDfmFormat::Loaded() {
  TFormatPanel::Loaded();
  // The width is not stored: the panel is as wide as its first line.
  if (TLineFormat* line = FirstLineChild(*this)) SetWidth(line->Width());
  BuildLineTable();
}

void TDfmFormat::Notification(TComponent* component, TOperation operation) {
  TFormatPanel::Notification(component, operation);
  if (operation != opRemove) return;
  for (TLineFormat*& line : lines_)
    if (line == component) line = nullptr;
  if (firstLine_ == component) firstLine_ = nullptr;
}

TxFormat* TDfmFormat::FindFormatAt(TDrawItem* Item, std::int32_t X, std::int32_t Y, TCheckView* View) {
  if (!Item) return nullptr;
  TFormatContainer* candidate = nullptr;
  std::vector<TDrawItemList*> lists;
  if (TVwItem* vw = GetVwItemForCheckItem(FormatKey, Item, View)) vw->GetChildLists(lists);
  bool stop = false;
  for (TDrawItemList* list : lists) {
    for (int i = 0; i < list->Count() && !stop; ++i) {
      TDrawItem* sub = list->Items(i);
      if (!sub) continue;
      if (Y >= sub->PaintTop && Y <= sub->PaintBottom) {
        TVwItem* vw = GetVwItemForCheckItem(FormatKey, sub, View);
        if (!vw) {
          stop = true;
          break;
        }
        TLineFormat* line = vw->GetLineFormat();
        TCycleFormat* cycle = line ? line->Cycle() : nullptr;
        candidate = cycle && cycle->Left() < X ? static_cast<TFormatContainer*>(cycle) : line;
        if (X >= sub->PaintLeft && X <= sub->PaintRight) stop = true;
      }
    }
    if (stop) break;
  }
  if (!candidate)
    if (TVwItem* vw = GetVwItemForCheckItem(FormatKey, Item, View)) candidate = vw->GetLineFormat();
  if (!candidate) return nullptr;
  auto* current = ObjectAs<TDrawItem>(candidate->GetCheckItem());
  const std::int32_t px = X - (current ? current->PaintLeft : 0);
  const std::int32_t py = Y - (current ? current->PaintTop : 0);
  for (TxFormat* element : candidate->Children())
    if (px >= element->Left() && px < element->Left() + element->Width() && py >= element->Top() &&
        py < element->Top() + element->Height())
      return element;
  return candidate;
}

namespace {

// Creates only format elements, owned by the root and placed inside the
// element whose block holds them; any other class is skipped.
class TFormatReader : public tStdFormReader {
 public:
  explicit TFormatReader(std::string_view data) : tStdFormReader(data, 0, nullptr, nullptr) {}

  TComponent* CreateChild(const std::string& className, TComponent* parent) override {
    TClass cls = GetClass(className);
    auto* container = ObjectAs<TVisualComponent>(parent);
    if (!cls || !cls->InheritsFrom(TxFormat::StaticClass()) || !cls->CanCreateOwned() || !container ||
        !container->AcceptsControls())
      return nullptr;
    auto* child = static_cast<TVisualComponent*>(tStdFormReader::CreateChild(className, parent));
    if (child) child->SetParent(container);
    return child;
  }
};

}  // namespace

std::string TDfmFormat::SaveToString() { return SaveComponentToString(this, nullptr, false); }

void TDfmFormat::LoadFromString(const std::string& text) {
  ClearChildren();
  BuildLineTable();
  if (text.empty()) return;
  TStringStream in(text);
  const int form = DetectComponentStreamFormat(in);
  std::string binary;
  if (form == kComponentStreamText) {
    TStringStream out;
    ComponentTextToBinary(in, out);
    binary = out.DataString();
  } else if (form == kComponentStreamBinary) {
    binary = ReadRestOfStream(in);
  } else {
    // The program's object stream: its reader creates only the format classes here.
    TComponentClassFilterScope only([](TClass cls) { return cls->InheritsFrom(TxFormat::StaticClass()); });
    LoadComponentFromString(this, text, 0, nullptr);
    return;
  }
  TFormatReader reader(binary);
  reader.ReadRootComponent(this);
  // Components read while designing belong to the designed form, as other saving panels' do.
  TComponent* childOwner = GetChildOwner();
  if (childOwner == this) return;
  std::vector<TComponent*> moved;
  for (int i = 0; i < ComponentCount(); ++i) moved.push_back(Components(i));
  for (TComponent* c : moved) {
    RemoveComponent(c);
    childOwner->InsertComponent(c);
  }
}

// --- TDfmFormats

TDfmFormats::~TDfmFormats() = default;

TDfmFormat* TDfmFormats::FindByKey(std::int32_t Key) const {
  for (const auto& p : panels_)
    if (p->FormatKey == Key) return p.get();
  return nullptr;
}

TDfmFormat* TDfmFormats::GetByKey(std::int32_t Key) {
  if (TDfmFormat* found = FindByKey(Key)) return found;
  panels_.push_back(std::make_unique<TDfmFormat>(nullptr));
  panels_.back()->FormatKey = Key;
  return panels_.back().get();
}

namespace {
std::unique_ptr<TDfmFormats>& SharedSlot() {
  static std::unique_ptr<TDfmFormats> slot;
  return slot;
}
}  // namespace

TDfmFormats& SharedFormats() {
  auto& slot = SharedSlot();
  if (!slot) slot = std::make_unique<TDfmFormats>();
  return *slot;
}

void FreeSharedFormats() { SharedSlot().reset(); }

// --- class records

VQ_BEGIN_CLASS(TColorScheme)
VQ_PROP(Color, &Self::Color, &Self::Color);
VQ_PROP(FontColor, &Self::FontColor, &Self::FontColor);
VQ_PROP(SelColor, &Self::SelColor, &Self::SelColor);
VQ_PROP(SelFontColor, &Self::SelFontColor, &Self::SelFontColor);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFormatPanel)
VQ_PROP(Width, &TFormatPanel::FormatWidth, &TFormatPanel::SetFormatWidth).Stored(false);
VQ_PROP(ColorScheme, &TFormatPanel::ColorScheme, &TFormatPanel::SetColorScheme);
VQ_PROP(PrintedScheme, &TFormatPanel::PrintedScheme, &TFormatPanel::SetPrintedScheme);
VQ_PROP(FixedScheme, &TFormatPanel::FixedScheme, &TFormatPanel::SetFixedScheme);
VQ_PROP(ClosedScheme, &TFormatPanel::ClosedScheme, &TFormatPanel::SetClosedScheme);
VQ_PROP(DeletedScheme, &TFormatPanel::DeletedScheme, &TFormatPanel::SetDeletedScheme);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDfmFormat)
VQ_END_CLASS

void RegisterFormatPanelClasses() {
  RegisterCheckFormatClasses();
  RegisterClass(TDfmFormat::StaticClass());
}

}  // namespace vq
