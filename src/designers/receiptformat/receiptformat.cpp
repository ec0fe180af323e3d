#include "designers/receiptformat/receiptformat.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cashscreen/screenio.h"
#include "check/checkitem.h"
#include "checkview/sampledata.h"
#include "checkview/vwitem.h"
#include "core/data/componentio.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/workfiles.h"

namespace vq {

tErrorDescr eReceiptFormatLoad{.Code = 604, .NoLastError = 1, .Format = "Error loading receipt format: %s."};

namespace {

constexpr std::int32_t kButtonFace = 0xC0C0C0;
// The most an inserted element in a line is high, and an ordinary one wide.
constexpr std::int32_t kElementHeight = 18;
constexpr std::int32_t kElementWidth = 100;
// What an inserted element leaves free at the format's right edge.
constexpr std::int32_t kRightMargin = 5;

// Stored lines no receipt kind shows any more.
bool DroppedLine(const TLineFormat& line) {
  const std::string& name = line.Name();
  return name.empty() || name == "ltReserved" || name == "ltDishDiscount";
}

template <class T>
std::vector<T*> ComponentsOf(TComponent* owner) {
  std::vector<T*> found;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* c = ObjectAs<T>(owner->Components(i))) found.push_back(c);
  return found;
}

}  // namespace

std::int32_t ReceiptKindOfFormType(TVQ7FormType type) {
  switch (type) {
    case ftDishRestFormat:
      return 54;
    case ftInventoryFormat:
      return 74;
    case ftReserveChartFormat:
      return 101;
    default:
      return 7;
  }
}

TReceiptFormatModel::TSampleSource TReceiptFormatModel::ProgramSamples() {
  return
      [](TCheckItemList*& list, std::int32_t kind, std::int32_t purpose) { PreparePreviewItems(list, kind, purpose); };
}

TReceiptFormatModel::TReceiptFormatModel(TUserDialogs& dialogs, std::int32_t receiptKind, TCheckView* view,
                                         TSampleSource samples)
    : dialogs_(dialogs), kind_(receiptKind), view_(view), sampleSource_(std::move(samples)) {
  FillLineKinds(kind_);
  if (sampleSource_) sampleSource_(samples_, kind_, kDesignerSamples);
  ResetPanel();
}

TReceiptFormatModel::~TReceiptFormatModel() {
  // The surface refers to the panel, whose lines refer to the samples.
  surface_.reset();
  panel_.reset();
  FreeSamples();
}

void TReceiptFormatModel::FreeSamples() {
  if (samples_ == nullptr) return;
  DetachSampleItems(*samples_);
  delete samples_;
  samples_ = nullptr;
}

void TReceiptFormatModel::Changed() const {
  if (OnChanged) OnChanged();
}

void TReceiptFormatModel::ResetPanel() {
  surface_.reset();
  panel_ = std::make_unique<TFormatPanel>(nullptr);
  panel_->SetName("FramePanel");
  panel_->SetColor(kButtonFace);
  panel_->SetWidth(formatWidth_ > 0 ? formatWidth_ : kEmptyWidth);
  surface_ = std::make_unique<TFormDesignSurface>(panel_.get());
  surface_->SetActionLimits(panel_.get(), daSelect | daEdit);
  ConnectSurface();
}

void TReceiptFormatModel::ConnectSurface() {
  TFormDesignSurface& s = *surface_;
  s.OnActionCheck = &TReceiptFormatModel::ActionAllowed;
  s.OnInsertName = [this](const std::string& className, std::string&) { return InsertAllowed(className); };
  s.OnInserted = [](TVisualComponent* c) { c->IncludeState(csDesigning); };
  s.OnSizeChanged = [this](TVisualComponent* c) { SizeChanged(c); };
  s.OnSelectionChanged = [this] {
    if (OnSelectionChanged) OnSelectionChanged();
  };
  s.OnInvalidate = [this](const TScreenRect&) { Changed(); };
}

void TReceiptFormatModel::ReadPanel(const std::string& text) {
  // Only format elements come out of a stored format; anything else is skipped.
  TComponentClassFilterScope only([](TClass cls) { return cls->InheritsFrom(TxFormat::StaticClass()); });
  LoadScreen(panel_.get(), text);
  for (TComponent* c : ComponentsOf<TComponent>(panel_.get())) c->IncludeState(csDesigning);
}

void TReceiptFormatModel::LoadFormat(const std::string& text) {
  formatText_ = text;
  undo_.clear();
  std::int32_t width = kEmptyWidth;
  if (!text.empty()) {
    ResetPanel();
    try {
      ReadPanel(text);
      for (TLineFormat* line : ComponentsOf<TLineFormat>(panel_.get()))
        if (DroppedLine(*line)) delete line;
      if (panel_->Tag() != 0) SetDataModeChecked(true);
      // The width is not stored: the panel is as wide as its first line.
      width = panel_->FormatWidth();
    } catch (const Exception& e) {
      const std::string message = Format(eReceiptFormatLoad.Format, {TVarRec(e.Message())});
      if (ShowError)
        ShowError(eReceiptFormatLoad.Code, message);
      else
        dialogs_.ShowMessage(TMessageKind::Error, message);
      // An empty format as wide as an empty text opens.
      formatWidth_ = -1;
      ResetPanel();
      width = kEmptyWidth;
    }
  }
  SetFormatWidth(width);
  BuildLines();
  FillSampleData();
  Changed();
}

void TReceiptFormatModel::SetFormatWidth(std::int32_t width) {
  if (width == formatWidth_) return;
  formatWidth_ = width;
  panel_->SetWidth(width);
  int moved = 0;
  for (TxFormat* element : ComponentsOf<TxFormat>(panel_.get())) {
    element->BeginUpdate();
    ScopeExit end([element] { element->EndUpdate(); });
    if (ObjectAs<TLineFormat>(element) != nullptr) {
      element->SetWidth(width);
    } else if (element->Left() >= width) {
      // Elements only overlapping the edge stay; those beyond it come in, each further one 2 more to the left.
      ++moved;
      element->SetLeft(width - element->Width() - 2 * moved);
    }
  }
  Changed();
}

TLineFormat* TReceiptFormatModel::Line(int kind) const {
  if (kind < 1 || kind > 255) return nullptr;
  const std::string& name = LineKinds().Names[size_t(kind)];
  return name.empty() ? nullptr : ObjectAs<TLineFormat>(panel_->FindComponent(name));
}

void TReceiptFormatModel::BuildLines() {
  captions_.clear();
  const TLineKinds& kinds = LineKinds();
  std::int32_t y = kFirstLineTop;
  for (int i = 1; i <= kinds.HighLine; ++i) {
    const std::string& name = kinds.Names[size_t(i)];
    if (name.empty()) {
      for (TLineFormat* line : ComponentsOf<TLineFormat>(panel_.get()))
        if (line->Line() == i) delete line;
      continue;
    }
    TLineFormat* line = Line(i);
    if (line == nullptr) {
      line = new TLineFormat(panel_.get());
      line->SetLine(std::uint8_t(i));
      line->SetName(name);
      line->SetHeight(kLineHeight);
      line->IncludeState(csDesigning);
    }
    line->BeginUpdate();
    line->SetWidth(formatWidth_);
    line->SetParent(panel_.get());
    line->SetTop(y);
    line->EndUpdate();
    captions_.push_back({"lbl" + name, Translate(kinds.Captions[size_t(i)]), line->Top() - 4, line->Height() + 8});
    y += line->Height() + kLineGap;
  }
  panel_->SetHeight(y);
  Changed();
}

void TReceiptFormatModel::FillSampleData() {
  if (samples_ == nullptr) return;
  for (std::int32_t i = 0; i < samples_->Count(); ++i) {
    TCheckItem* item = samples_->CheckItem(i);
    if (item == nullptr) continue;
    TVwItem* vw = GetVwItemForCheckItem(kind_, item, view_);
    if (vw == nullptr) continue;
    if (TLineFormat* line = Line(vw->GetLineNo())) {
      line->SetCheckItem(item);
      line->SetVwItem(vw);
    }
  }
}

void TReceiptFormatModel::SelectLine(int kind) {
  if (TLineFormat* line = Line(kind)) surface_->Select(line);
}

void TReceiptFormatModel::SetDataModeChecked(bool on) {
  dataMode_ = on;
  SetDataMode(on);
  // The stored format remembers how the designer opens it.
  panel_->SetTag(on ? 1 : 0);
  Changed();
}

TFormatContainer* TReceiptFormatModel::TargetContainer() const {
  const std::vector<TVisualComponent*>& selection = surface_->Selection();
  if (selection.size() != 1) return nullptr;
  return ObjectAs<TFormatContainer>(selection.front());
}

TxFormat* TReceiptFormatModel::InsertElement(TClass cls) {
  TFormatContainer* container = TargetContainer();
  if (container == nullptr || cls == nullptr || !cls->InheritsFrom(TxFormat::StaticClass())) return nullptr;
  auto* cycle = ObjectAs<TCycleFormat>(container);
  auto* line = ObjectAs<TLineFormat>(container);
  // A line holds one cycle and a cycle none.
  if (cls->InheritsFrom(TCycleFormat::StaticClass()) && (cycle != nullptr || line->Cycle() != nullptr)) return nullptr;
  undo_.push_back(PanelText());
  ownInsert_ = true;
  ScopeExit checkAgain([this] { ownInsert_ = false; });
  auto* element = static_cast<TxFormat*>(cls->CreateOwned(panel_.get()));

  std::string base;
  if (cycle != nullptr)
    base = "Format";
  else if (cls->InheritsFrom(TImageFormat::StaticClass()))
    base = "Image";
  else if (cls->InheritsFrom(TOperationButtonFormat::StaticClass()))
    base = "OperationButton";
  else if (cls->InheritsFrom(TImageListFormat::StaticClass()))
    base = "ImageList";
  else
    base = "Format" + std::to_string(line->Line());
  std::string name = base;
  for (int n = 1; panel_->FindComponent(name) != nullptr; ++n) name = base + "_" + std::to_string(n);
  element->SetName(name);
  element->SetParent(container);
  element->SetContainer(container);

  std::int32_t top = element->Top(), height = element->Height();
  if (cycle != nullptr) {
    height = cycle->Height();
  } else {
    top = line->BorderWidth();
    height = std::min(line->Height() - 2 * line->BorderWidth(), kElementHeight);
  }
  const std::int32_t left = element->Left();
  std::int32_t width;
  if (ObjectAs<TCycleFormat>(element) != nullptr)
    width = formatWidth_ - left - kRightMargin;
  else if (ObjectAs<TImageFormat>(element) != nullptr || ObjectAs<TOperationButtonFormat>(element) != nullptr)
    width = std::min(kElementHeight, height);
  else
    width = std::min(formatWidth_ - left - kRightMargin, kElementWidth);
  element->SetBounds(left, top, width, height);
  if (auto* field = ObjectAs<TFieldFormat>(element)) {
    field->Font()->SetFontType(ftPropAuto);
    field->SetVerAlign(tvCenter);
  }
  element->IncludeState(csDesigning);
  surface_->Select(element);
  Changed();
  return element;
}

bool TReceiptFormatModel::InsertAllowed(const std::string& className) const {
  if (ownInsert_) return true;
  TClass cls = GetClass(className);
  return cls == nullptr ||
         !(cls->InheritsFrom(TLineFormat::StaticClass()) || cls->InheritsFrom(TCycleFormat::StaticClass()));
}

bool TReceiptFormatModel::ActionAllowed(TComponent* component, TDesignAction action) {
  if (ObjectAs<TLineFormat>(component) != nullptr) return action != daDelete && action != daMove;
  return true;
}

void TReceiptFormatModel::SizeChanged(TVisualComponent* component) {
  if (sizing_ || component->ComponentState().Contains(csLoading)) return;
  sizing_ = true;
  ScopeExit done([this] { sizing_ = false; });
  if (auto* line = ObjectAs<TLineFormat>(component)) {
    // A line is never narrower than the field formats and cycles of any line.
    std::int32_t width = line->Width();
    for (TxFormat* element : ComponentsOf<TxFormat>(panel_.get()))
      if ((ObjectAs<TFieldFormat>(element) || ObjectAs<TCycleFormat>(element)) &&
          ObjectAs<TLineFormat>(element->Parent()))
        width = std::max(width, element->Left() + element->Width());
    line->SetWidth(width);
    SetFormatWidth(width);
    BuildLines();
  } else if (TVisualComponent* parent = component->Parent()) {
    const std::int32_t pw = parent->Width(), ph = parent->Height();
    std::int32_t width = std::min(component->Width(), pw), height = std::min(component->Height(), ph);
    std::int32_t left = std::max(component->Left(), 0), top = std::max(component->Top(), 0);
    if (left + width > pw) width = pw - left;
    if (top + height > ph) top = std::max(ph - height, 0);
    component->SetBounds(left, top, width, height);
  }
  Changed();
}

std::vector<TxFormat*> TReceiptFormatModel::SelectedElements() const {
  std::vector<TxFormat*> elements;
  for (TVisualComponent* c : surface_->Selection())
    if (auto* element = ObjectAs<TxFormat>(c)) elements.push_back(element);
  return elements;
}

TReceiptToolStates TReceiptFormatModel::ToolStates() const {
  TReceiptToolStates states;
  const std::vector<TVisualComponent*>& selection = surface_->Selection();
  const bool onlyElements =
      !selection.empty() && std::all_of(selection.begin(), selection.end(),
                                        [](TVisualComponent* c) { return ObjectAs<TxFormat>(c) != nullptr; });
  if (onlyElements) {
    states.FramesEnabled = true;
    for (int side = 0; side < 4; ++side)
      states.Sides[size_t(side)] = std::all_of(selection.begin(), selection.end(), [side](TVisualComponent* c) {
        return ObjectAs<TxFormat>(c)->BorderType().Contains(TBorderType(side));
      });
  }
  // The walk stops at the first object that is no element; the last element walked decides.
  TxFormat* last = nullptr;
  std::array<bool, 3> hor{true, true, true}, ver{true, true, true};
  for (TVisualComponent* c : selection) {
    auto* element = ObjectAs<TxFormat>(c);
    if (element == nullptr) break;
    last = element;
    if (auto* field = ObjectAs<TFieldFormat>(element))
      for (int i = 0; i < 3; ++i) {
        hor[size_t(i)] = hor[size_t(i)] && field->HorAlign() == TextHorAlign(i);
        ver[size_t(i)] = ver[size_t(i)] && field->VerAlign() == TextVerAlign(i);
      }
  }
  if (ObjectAs<TFieldFormat>(last) != nullptr) {
    states.AlignEnabled = true;
    states.HorAlign = hor;
    states.VerAlign = ver;
  }
  return states;
}

void TReceiptFormatModel::SetSide(TBorderType side, bool on) {
  for (TxFormat* element : SelectedElements()) {
    TBorderTypes sides = element->BorderType();
    if (on)
      sides.Include(side);
    else
      sides.Exclude(side);
    element->SetBorderType(sides);
  }
  Changed();
}

void TReceiptFormatModel::SetAllSides(bool on) {
  for (TxFormat* element : SelectedElements())
    element->SetBorderType(on ? TBorderTypes{btLeft, btRight, btTop, btBottom} : TBorderTypes{});
  Changed();
}

void TReceiptFormatModel::SetHorAlign(TextHorAlign align) {
  for (TxFormat* element : SelectedElements())
    if (auto* field = ObjectAs<TFieldFormat>(element)) field->SetHorAlign(align);
  Changed();
}

void TReceiptFormatModel::SetVerAlign(TextVerAlign align) {
  for (TxFormat* element : SelectedElements())
    if (auto* field = ObjectAs<TFieldFormat>(element)) field->SetVerAlign(align);
  Changed();
}

void TReceiptFormatModel::AlignSelection(TAlignMode mode) {
  const std::vector<TVisualComponent*>& selection = surface_->Selection();
  if (selection.size() < 2) return;
  const std::string before = PanelText();
  ScopeExit step([this, &before] {
    if (PanelText() != before) undo_.push_back(before);
  });
  // Inside its parent, as after any move.
  AlignSelectionToFirst(*surface_, mode, [this](TVisualComponent* c) { SizeChanged(c); });
  Changed();
}

std::string TReceiptFormatModel::PanelText() const { return SaveScreenText(panel_.get()); }

void TReceiptFormatModel::SaveToFile(const std::string& fileName) const { WriteFileDurably(fileName, PanelText()); }

void TReceiptFormatModel::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  std::stringstream text;
  text << in.rdbuf();
  undo_.push_back(PanelText());
  ownInsert_ = true;
  ScopeExit checkAgain([this] { ownInsert_ = false; });
  LoadFormat(text.str());
  // No stored text equals this, so OK returns the loaded format.
  formatText_ = "x";
  SelectLine(1);
}

bool TReceiptFormatModel::Accept() {
  std::string text = PanelText();
  if (text == formatText_) return false;
  formatText_ = std::move(text);
  return true;
}

void TReceiptFormatModel::Preview(
    const std::function<std::string(const std::string& text, TCheckItemList& samples)>& show) {
  // A new request may free what the last one built: the lines drop their samples until they are built again.
  for (TLineFormat* line : ComponentsOf<TLineFormat>(panel_.get())) {
    line->SetCheckItem(nullptr);
    line->SetVwItem(nullptr);
  }
  TCheckItemList* preview = nullptr;
  std::string clicked;
  {
    ScopeExit free([&preview] {
      if (preview == nullptr) return;
      DetachSampleItems(*preview);
      delete preview;
    });
    ScopeExit again([this] {
      // The preview's view loads the format with its own line table.
      FillLineKinds(kind_);
      FreeSamples();
      if (sampleSource_) sampleSource_(samples_, kind_, kDesignerSamples);
      FillSampleData();
    });
    if (sampleSource_) sampleSource_(preview, kind_, kPreviewSamples);
    if (preview == nullptr) preview = new TCheckItemList();
    clicked = show(PanelText(), *preview);
  }
  SelectElement(clicked);
  Changed();
}

bool TReceiptFormatModel::SelectElement(const std::string& name) {
  auto* element = name.empty() ? nullptr : ObjectAs<TxFormat>(panel_->FindComponent(name));
  if (element == nullptr) return false;
  surface_->Select(element);
  return true;
}

void TReceiptFormatModel::MouseDown(std::int32_t x, std::int32_t y, bool addToSelection) {
  beforeMouse_ = PanelText();
  surface_->MouseDown(x, y, addToSelection);
}

void TReceiptFormatModel::MouseUp(std::int32_t x, std::int32_t y) {
  surface_->MouseUp(x, y);
  // The surface keeps steps of its own; this model's list is the one undone.
  surface_->ClearUndo();
  if (!beforeMouse_.empty() && PanelText() != beforeMouse_) undo_.push_back(std::move(beforeMouse_));
  beforeMouse_.clear();
}

bool TReceiptFormatModel::DeleteSelection() {
  std::string before = PanelText();
  if (!surface_->DeleteSelection()) return false;
  surface_->ClearUndo();
  undo_.push_back(std::move(before));
  Changed();
  return true;
}

bool TReceiptFormatModel::Undo() {
  if (undo_.empty()) return false;
  std::string text = std::move(undo_.back());
  undo_.pop_back();
  RestoreText(text);
  return true;
}

void TReceiptFormatModel::RestoreText(const std::string& text) {
  ResetPanel();
  ReadPanel(text);
  // The Data Mode switch is no step: it stays as it is.
  panel_->SetTag(dataMode_ ? 1 : 0);
  const std::int32_t width = panel_->FormatWidth();
  formatWidth_ = -1;
  SetFormatWidth(width);
  BuildLines();
  FillSampleData();
  Changed();
  if (OnSelectionChanged) OnSelectionChanged();
}

}  // namespace vq
