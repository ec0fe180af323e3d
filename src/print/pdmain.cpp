#include "print/pdmain.h"

#include <algorithm>

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "core/system/errors.h"
#include "core/text/charsets.h"
#include "core/text/localize.h"
#include "core/text/nationalcp.h"
#include "core/text/utf8.h"
#include "print/pdaggr.h"
#include "print/pddb.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "print/pdview.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

tErrorDescr eNameIsDataSet{
    .Code = 603, .Raise = 1, .NoLastError = 1, .Format = "Object name can not coincide with name of the dataset '%s'."};

TComponent* OwnerOf(TComponent* creator) {
  if (!creator) return nullptr;
  if (auto* r = dynamic_cast<TPDReport*>(creator)) return r;
  if (auto* o = dynamic_cast<TPDObject*>(creator)) return o->Report();
  return creator;
}

// Engine naming: taken names get a free number while it lasts.
struct RenamingScope {
  TPDReport* report;
  explicit RenamingScope(TPDReport* r) : report(r) {
    if (report) ++report->RenamingMode;
  }
  ~RenamingScope() {
    if (report) --report->RenamingMode;
  }
};

void EngineName(TPDObject* object, const std::string& name) {
  RenamingScope scope(object->Report());
  object->SetName(name);
}

bool Intersects(const TPDRect& a, const TPDRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Children created by a stored layout: layout classes only, made inside
// their container. A page document stands only directly in the report and a
// report only at the root; such an object elsewhere is skipped and the read
// reports it once it has ended.
class tLayoutReader : public tStdFormReader {
 public:
  using tStdFormReader::tStdFormReader;
  TComponent* CreateChild(const std::string& className, TComponent* parent) override {
    TClass cls = GetClass(className);
    if (!cls || !cls->InheritsFrom(TPDObject::StaticClass()) || !cls->CanCreateOwned()) return nullptr;
    const bool page = cls->InheritsFrom(TPDDocument::StaticClass());
    if (cls->InheritsFrom(TPDReport::StaticClass()) || (page != (dynamic_cast<TPDReport*>(parent) != nullptr))) {
      if (misplaced_.empty())
        misplaced_ = "A layout object of class " + className + " can not be placed in '" +
                     (parent ? parent->Name() : std::string()) + "'" +
                     (page ? ": a page document belongs to the report itself" : "");
      return nullptr;
    }
    return static_cast<TComponent*>(cls->CreateOwned(parent));
  }
  // The first misplaced object, empty when every object stood where it belongs.
  const std::string& Misplaced() const { return misplaced_; }

 private:
  std::string misplaced_;
};

}  // namespace

// --- TPDObject

TPDObject::TPDObject(TComponent* creator) : TComponent(OwnerOf(creator)), script_(std::make_unique<TStringList>()) {
  report_ = dynamic_cast<TPDReport*>(Owner());
  // The report itself and documents attach in their own constructors.
  auto* container = dynamic_cast<TPDContainer*>(creator);
  if (container && !dynamic_cast<TPDReport*>(creator)) {
    parent_ = container;
    container->children_.push_back(this);
  }
  creating_ = false;
}

TPDObject::~TPDObject() {
  if (parent_) parent_->RemoveChild(this);
}

bool TPDObject::Loading() const {
  if (ComponentState().Contains(csLoading)) return true;
  return report_ && report_ != this && report_->ComponentState().Contains(csLoading);
}

void TPDObject::Loaded() { TComponent::Loaded(); }

int32_t TPDObject::GetAbsLeft() const { return (parent_ ? parent_->GetAbsLeft() : 0) + GetLeft(); }
int32_t TPDObject::GetAbsTop() const { return (parent_ ? parent_->GetAbsTop() : 0) + GetTop(); }
void TPDObject::SetAbsLeft(int32_t x) { SetLeft(x - (parent_ ? parent_->GetAbsLeft() : 0)); }
void TPDObject::SetAbsTop(int32_t y) { SetTop(y - (parent_ ? parent_->GetAbsTop() : 0)); }

void TPDObject::SetLeft(int32_t v) {
  if (Loading()) {
    left_ = v;
    return;
  }
  if (v == GetLeft() || v < 0) return;
  if (!CanSetBounds({v, GetTop(), v + GetWidth(), GetTop() + GetHeight()}, nullptr)) return;
  if (parent_ && v >= parent_->GetLayoutWidth())
    left_ = parent_->GetLayoutWidth() - 1;
  else
    left_ = v;
}

void TPDObject::SetTop(int32_t v) {
  if (Loading()) {
    top_ = v;
    return;
  }
  // Row 0 of a container is never used by a child.
  if (v == GetTop() || v < 1) return;
  if (!CanSetBounds({GetLeft(), v, GetLeft() + GetWidth(), v + GetHeight()}, nullptr)) return;
  if (parent_ && v + GetHeight() >= parent_->GetHeight())
    top_ = parent_->GetHeight() - GetHeight();
  else
    top_ = v;
}

void TPDObject::SetWidth(int32_t v) {
  if (Loading()) {
    width_ = v;
    return;
  }
  if (v == GetWidth()) return;
  if (!CanSetBounds({GetLeft(), GetTop(), GetLeft() + v, GetTop() + GetHeight()}, nullptr)) return;
  if (parent_ && GetLeft() + v > parent_->GetLayoutWidth())
    width_ = parent_->GetLayoutWidth() - GetLeft();
  else
    width_ = std::max(v, 1);
}

void TPDObject::SetHeight(int32_t v) {
  if (Loading()) {
    height_ = v;
    return;
  }
  if (v == GetHeight()) return;
  if (!CanSetBounds({GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + v}, nullptr)) return;
  if (parent_ && !dynamic_cast<TPDDocument*>(this) && GetTop() + v >= parent_->GetHeight())
    height_ = parent_->GetHeight() - GetTop();
  else
    height_ = std::max(v, 1);
}

void TPDObject::SetParent(TPDContainer* container) {
  if (container == parent_) return;
  if (parent_) parent_->RemoveChild(this);
  parent_ = nullptr;
  if (container) container->AddChild(this);
}

bool TPDObject::CanSetBounds(const TPDRect& rect, TPDContainer* newParent) {
  if (Loading()) return true;
  TPDContainer* p = newParent ? newParent : parent_;
  return !p || p->CanPlace(ClassType(), rect, this);
}

TPDDocument* TPDObject::GetDocument() const { return parent_ ? parent_->GetDocument() : nullptr; }

void TPDObject::SetName(const std::string& name) {
  if (name == Name()) return;
  if (Loading() && (!report_ || report_->RenamingMode == 0)) {
    TComponent::SetName(name);
    return;
  }
  if (name.empty()) return;
  if (GetDocument() && report_ && report_->DataSource() && report_->DataSource()->DataSetByName(name)) {
    ProcessErrorDescr(eNameIsDataSet, {name});
    return;
  }
  std::string unique = name;
  if (report_ && report_->RenamingMode > 0) {
    auto taken = [&](const std::string& n) {
      TComponent* other = report_->FindComponent(n);
      return (other && other != this) || (report_ != this && SameText(report_->Name(), n));
    };
    if (taken(unique)) {
      std::string stem = unique;
      while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
      int n = 1;
      while (taken(unique = stem + std::to_string(n))) ++n;
    }
  }
  TComponent::SetName(unique);
}

bool TPDObject::ContainsPoint(int32_t x, int32_t y) const {
  const int32_t l = GetAbsLeft(), t = GetAbsTop();
  return l <= x && x < l + GetLayoutWidth() && t <= y && y < t + GetLayoutHeight();
}

TPDRect TPDObject::GetBoundsRect() const {
  const int32_t l = GetAbsLeft(), t = GetAbsTop();
  return {l, t, l + GetLayoutWidth(), t + GetLayoutHeight()};
}

void TPDObject::SetBoundsRect(TPDRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  if (dynamic_cast<TPDContainer*>(this) && r.Left < 0) r.Left = 0;
  if (r == GetBoundsRect()) return;
  TPDDocument* doc = report_ ? report_->CurrentDocument() : nullptr;
  if (!doc) return;
  TPDContainer* target = doc->FindContainerAt(r.Left, r.Top);
  if (!target) return;
  if (target == this) target = parent_;
  if (!target) return;
  const TPDRect rel{r.Left - target->GetAbsLeft(), r.Top - target->GetAbsTop(), r.Right - target->GetAbsLeft(),
                    r.Bottom - target->GetAbsTop()};
  if (!CanSetBounds(rel, target)) return;
  SetParent(target);
  top_ = rel.Top;
  left_ = rel.Left;
  SetWidth(rel.Right - rel.Left);
  SetHeight(rel.Bottom - rel.Top);
}

TSectionCode TPDObject::SectionOfRow(int32_t row, int32_t height) const {
  const TPDBand* band = OwnBand();
  if (!band) return TSectionCode::Outside;
  if (row <= 0 || row >= height) return TSectionCode::Outside;
  if (row < band->Header()->Size()) return TSectionCode::Header;
  if (row < height - band->Footer()->Size()) return TSectionCode::Body;
  return TSectionCode::Footer;
}

void TPDObject::RunScript(const std::string& procedure, const TStringList& lines) {
  if (lines.Count() == 0 || !report_) return;
  if (report_->ScriptRunner)
    report_->ScriptRunner(*report_, procedure);
  else if (TPDReportInterpreter* interpreter = report_->Interpreter())
    interpreter->RunObjectEvent(procedure);
}

// --- TPDContainer

TPDContainer::TPDContainer(TComponent* creator) : TPDObject(creator) {}

TPDContainer::~TPDContainer() {
  while (!children_.empty()) children_.back()->Free();
}

void TPDContainer::ForEachObject(const std::function<void(TPDObject*)>& callback, bool recursive) const {
  for (TPDObject* o : std::vector<TPDObject*>(children_)) {
    callback(o);
    if (recursive)
      if (auto* c = dynamic_cast<TPDContainer*>(o)) c->ForEachObject(callback, true);
  }
}

void TPDContainer::ForEachContainer(const std::function<void(TPDContainer*)>& callback) const {
  for (TPDObject* o : std::vector<TPDObject*>(children_))
    if (auto* c = dynamic_cast<TPDContainer*>(o)) {
      callback(c);
      c->ForEachContainer(callback);
    }
}

TPDObject* TPDContainer::FindObjectAt(int32_t x, int32_t y) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (auto* c = dynamic_cast<TPDContainer*>(*it)) {
      if (TPDObject* found = c->FindObjectAt(x, y)) return found;
    } else if ((*it)->ContainsPoint(x, y)) {
      return *it;
    }
  }
  return ContainsPoint(x, y) ? this : nullptr;
}

TPDContainer* TPDContainer::FindContainerAt(int32_t x, int32_t y) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (auto* c = dynamic_cast<TPDContainer*>(*it))
      if (TPDContainer* found = c->FindContainerAt(x, y)) return found;
  return ContainsPoint(x, y) ? this : nullptr;
}

void TPDContainer::SortChildren() {
  std::stable_sort(children_.begin(), children_.end(), [](const TPDObject* a, const TPDObject* b) {
    if (a->GetTop() != b->GetTop()) return a->GetTop() < b->GetTop();
    return a->GetLeft() < b->GetLeft();
  });
}

int32_t TPDContainer::GetOutputRow() const { return (parent_ ? parent_->GetOutputRow() : 0) + OutputRows; }

void TPDContainer::AddChild(TPDObject* object) {
  if (std::find(children_.begin(), children_.end(), object) != children_.end()) return;
  children_.push_back(object);
  object->parent_ = this;
}

void TPDContainer::RemoveChild(TPDObject* object) {
  auto it = std::find(children_.begin(), children_.end(), object);
  if (it == children_.end()) return;
  children_.erase(it);
  if (object->parent_ == this) object->parent_ = nullptr;
}

void TPDContainer::PrintChildren() {
  for (TPDObject* o : std::vector<TPDObject*>(children_)) o->Print();
}

void TPDContainer::Print() {
  SortChildren();
  BeforePrint();
  RunScript(Name(), *script_);
  if (visible_) PrintChildren();
}

bool TPDContainer::IsSimple() const {
  if (!TPDObject::IsSimple()) return false;
  return std::all_of(children_.begin(), children_.end(),
                     [](const TPDObject* o) { return !o->Visible() || o->IsSimple(); });
}

bool TPDContainer::CanPlace(TClass cls, const TPDRect& rect, TPDObject* object) {
  if (rect.Top == 0) return false;
  return !Overlaps(cls, rect, object);
}

bool TPDContainer::Overlaps(TClass, const TPDRect& rect, TPDObject* object) {
  if (auto* band = dynamic_cast<TPDBand*>(this)) {
    const TPDBand* b = object == this ? dynamic_cast<TPDBand*>(parent_) : band;
    if (b) {
      const int32_t h = b->GetHeight();
      const TSectionCode top = b->SectionOfRow(rect.Top, h), bottom = b->SectionOfRow(rect.Bottom - 1, h);
      if (top == TSectionCode::Outside || bottom == TSectionCode::Outside || top != bottom) return true;
    }
  }
  const int32_t h = object == this ? rect.Bottom - rect.Top : GetHeight();
  for (const TPDObject* c : children_) {
    if (c == object) continue;
    if (SectionOfRow(c->GetTop(), h) != SectionOfRow(c->GetTop() + c->GetHeight() - 1, h)) return true;
    if (object != this &&
        Intersects({c->GetLeft(), c->GetTop(), c->GetLeft() + c->GetLayoutWidth(), c->GetTop() + c->GetLayoutHeight()},
                   rect))
      return true;
  }
  return false;
}

void TPDContainer::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
  for (TPDObject* o : children_) proc(o);
}

// --- TPDMemo

TPDMemo::TPDMemo(TComponent* creator) : TPDObject(creator), content_(std::make_unique<TStringList>()) {
  width_ = 40;
  height_ = 1;
  if (!Loading()) EngineName(this, "Memo1");
}

TPDBand* TPDMemo::Band() const { return dynamic_cast<TPDBand*>(parent_); }

bool TPDMemo::IsSimple() const {
  if (!TPDObject::IsSimple()) return false;
  const std::string text = content_->Text();
  if (text.find('[') == std::string::npos && text.find(']') == std::string::npos) return true;
  if (content_->Count() == 0) return true;
  const std::string& first = content_->Get(0);
  const size_t close = text.find(']');
  return !first.empty() && first[0] == '[' && close == first.size() - 1 && close > 2 && GetHeight() == 1;
}

int32_t TPDMemo::GetCharset() const {
  const TPDPrinter* p = report_ ? report_->Printer() : nullptr;
  if (!p) return 1;
  return AltLang || p->MainCharset == 0 ? p->AltCharset : p->MainCharset;
}

void TPDMemo::ResetOutput() {
  lines_.clear();
  for (int i = 0; i < content_->Count(); ++i) lines_.emplace_back(content_->Get(i));
  scriptText_ = false;
}

void TPDMemo::SetText(std::string_view text) {
  // A layout script writes template text: its tags still print.
  lines_ = SplitMemoLines(TMemoText(text));
  scriptText_ = true;
}

std::string TPDMemo::GetDisplayText() const {
  if (lines_.empty()) return content_->Text();
  std::string out;
  for (const TMemoText& l : lines_) out += l.Text() + "\r\n";
  return out;
}

std::string TPDMemo::ValueText(std::string_view expression) {
  if (!report_) return {};
  TPDBand* band = Band();
  const VarType v = band && ParseAggregate(*report_, expression, band->GetDataSet())
                        ? band->FindAggregate(band->SectionCodeAt(top_), expression)
                        : report_->GetValue(std::string(expression));
  if (HideZeros && (v.Type == TPDVarType::vtInteger || v.Type == TPDVarType::vtFloat || v.Type == TPDVarType::vtFrac) &&
      VarToFrac(v) == 0)
    return {};
  return FormatVar(v, Format);
}

void TPDMemo::Print() {
  RunScript(Name(), *script_);
  if (!visible_) return;
  const bool alt = AltLang && report_;
  if (alt) RestoreFormatSettings(report_->AltFormat);
  ScopeExit mainAgain([&] {
    if (alt) RestoreFormatSettings(report_->MainFormat);
  });
  if (!scriptText_) {
    std::vector<std::string> content;
    for (int i = 0; i < content_->Count(); ++i) content.push_back(content_->Get(i));
    lines_ = ExpandContent(content, [this](std::string_view e) { return ValueText(e); });
  }
  if (report_ && report_->Stage() == stShowing) OutputRows();
}

void TPDMemo::OutputRows() {
  TPDBand* band = Band();
  TOutBuffer* buffer = report_->Printer()->CurrentBuffer();
  if (!band || !buffer) return;
  if (!band->FirstMemoOffset) band->FirstMemoOffset = top_ - band->OutputRows;
  const int32_t r0 = top_ - *band->FirstMemoOffset;
  buffer->FillRect(left_, r0, width_, height_, ' ');

  std::string text = ReplacePrinterTags(JoinMemoLines(lines_));
  const TBandSection* section = band->SectionAt(top_);
  if (report_->XmlMode()) {
    // Tagged rows: no language conversion, wrapping or cutting to the width.
    std::vector<std::string> tagged;
    for (const TMemoText& line : SplitMemoLines(TMemoText(text))) tagged.push_back(line.Text());
    if (tagged.empty()) tagged.emplace_back();
    const int32_t count = std::max<int32_t>(height_, static_cast<int32_t>(tagged.size()));
    bool printed = false;
    for (int32_t i = 0; i < count; ++i) {
      const std::string row = AlignRow(i < static_cast<int32_t>(tagged.size()) ? tagged[i] : " ", width_, Alignment);
      if (row.empty() && section->HideEmptyLines) continue;
      band->SetLineAttributes(top_, r0 + i);
      WriteXmlRow(*band, r0 + i, row);
      printed = true;
    }
    if (printed) band->OutputRows = std::max(band->OutputRows, r0 + count);
    return;
  }
  if (IsValidUtf8(text)) text = Utf8ToCurDataStr(text);
  text = MemoOutputTextHook(text, GetCharset());
  std::vector<std::string> rows;
  for (const TMemoText& line : SplitMemoLines(TMemoText(text))) {
    if (!WordWrap) {
      rows.push_back(line.Text());
      continue;
    }
    for (std::string& piece : WrapRow(line.Text(), width_)) rows.push_back(std::move(piece));
  }
  if (rows.empty()) rows.emplace_back();

  const int32_t count = std::max<int32_t>(height_, static_cast<int32_t>(rows.size()));
  const bool codes = PrinterCodes().Esc != 0;
  bool printed = false;
  for (int32_t i = 0; i < count; ++i) {
    std::string row = AlignRow(i < static_cast<int32_t>(rows.size()) ? rows[i] : " ", width_, Alignment);
    if (row.empty() && section->HideEmptyLines) continue;
    if (AltLang && codes) row = TagToCodes("AltLang") + row + TagToCodes("MainLang");
    band->SetLineAttributes(top_, r0 + i);
    buffer->PutText(left_, r0 + i, FitLine(row, width_, false));
    printed = true;
  }
  if (printed) band->OutputRows = std::max(band->OutputRows, r0 + count);
}

void TPDMemo::WriteXmlRow(TPDBand& band, int32_t row, const std::string& text) {
  TPDReport& report = *report_;
  TPDReport::TXmlState& x = report.Xml;
  const bool attrs = band.IsChildMemoXMLAttributes;
  const std::string rowTag = "r" + x.RowKind + "row";
  if (x.Tabular && row != x.CurrentRow) {
    if (x.Depth > band.XmlDepth) report.CloseElement(rowTag, attrs);
    x.CurrentRow = row;
  }
  if (x.Depth == band.XmlDepth) report.OpenElement(rowTag, attrs);
  const std::string tag = XmlTag.empty() ? "r" + x.RowKind + "col" : XmlTag;
  if (text.find("<" + tag) != std::string::npos) {
    report.WriteXml(text, AltLang);
    return;
  }
  std::string attr;
  if (x.Tabular) {
    const char* align = Alignment == taRightJustify ? "right" : Alignment == taCenter ? "center" : "left";
    attr = std::string(" align = \"") + align + "\"";
  }
  const std::string cls = !XmlClass.empty() ? XmlClass : x.Tabular ? x.CurrentClass : std::string();
  if (!cls.empty()) attr += " class = \"" + cls + "\"";
  if (!XmlAttr.empty()) attr += " " + XmlAttr;
  const std::string escaped = Trim(Escaped(text, TEscapeMode::XmlAttribute));
  if (!attrs) {
    report.WriteXml("<" + tag + attr + ">" + escaped + "</" + tag + ">", AltLang);
    return;
  }
  if (SameText(XmlAttr, "Text")) {
    x.PendingText = IsValidUtf8(escaped) ? escaped : DataLangStrToUtf8(escaped, AltLang ? 1 : 0);
    attr.clear();
  }
  if (x.AttrNesting > 0)
    report.WriteXml((attr.empty() ? " " + (XmlTag.empty() ? Name() : XmlTag) : attr) + "=\"" + escaped + "\"", AltLang);
}

// --- TBandSection and TPDBand

void TBandSection::SetSize(int32_t v) {
  if (v < 0) v = 0;
  if (!band_ || band_->Loading()) {
    size_ = v;
    if (band_) band_->SectionsChanged();
    return;
  }
  if (v == size_) return;
  band_->ResizeSection(kind_, v - size_);
}

void TBandSection::SetDoubleWidth(bool v) { DoubleWidth = v; }

std::string TBandSection::Caption() const {
  std::string out;
  auto add = [&](const char* word) { out += out.empty() ? word : std::string(", ") + word; };
  if (Colored) add("Colored");
  if (DoubleWidth) add("DW");
  if (DoubleHeight) add("DH");
  if (HideEmptyLines) add("HideEmpty");
  add(("Size = " + std::to_string(size_)).c_str());
  return out;
}

void TBandSection::Assign(TPersistent* source) {
  auto* s = ObjectAs<TBandSection>(source);
  if (!s) return TPersistent::Assign(source);
  Colored = s->Colored;
  DoubleHeight = s->DoubleHeight;
  DoubleWidth = s->DoubleWidth;
  HideEmptyLines = s->HideEmptyLines;
  size_ = s->size_;
}

TPDBand::TPDBand(TComponent* creator)
    : TPDContainer(creator),
      header_(std::make_unique<TBandSection>(this, TSectionCode::Header)),
      body_(std::make_unique<TBandSection>(this, TSectionCode::Body)),
      footer_(std::make_unique<TBandSection>(this, TSectionCode::Footer)),
      beforeStart_(std::make_unique<TStringList>()),
      afterFinish_(std::make_unique<TStringList>()),
      calcFields_(std::make_unique<TPDFieldDefs>()) {
  height_ = 3;
  if (!Loading()) {
    EngineName(this, "Band1");
    if (report_) Color = report_->NextBandColor();
  }
}

TPDBand::~TPDBand() = default;

int32_t TPDBand::GetHeight() const { return header_->Size() + body_->Size() + footer_->Size(); }

void TPDBand::SectionsChanged() { height_ = GetHeight(); }

bool TPDBand::RowFree(int32_t row) const {
  for (const TPDObject* c : children_)
    if (c->GetTop() <= row && row < c->GetTop() + c->GetHeight()) return false;
  return true;
}

int32_t TPDBand::FreeRows(int32_t first, int32_t last) const {
  int32_t count = 0;
  for (int32_t r = std::max(first, 1); r <= last; ++r) count += RowFree(r) ? 1 : 0;
  return count;
}

int32_t TPDBand::NthFreeRow(int32_t first, int32_t last, int32_t n, bool upward) const {
  for (int32_t i = 0; i <= last - first; ++i) {
    const int32_t r = upward ? last - i : first + i;
    if (r >= 1 && RowFree(r) && --n == 0) return r;
  }
  return -1;
}

void TPDBand::MoveChildren(int32_t first, int32_t last, int32_t d, bool wholly) {
  for (TPDObject* c : children_) {
    const int32_t top = c->GetTop(), bottom = top + c->GetHeight() - 1;
    if (top < first || (wholly ? bottom : top) > last) continue;
    // Up: not above the freed row (first); down: not below it (last).
    c->StoreTop(d < 0 ? std::max(top + d, first) : std::min(top + d, last));
  }
}

void TPDBand::ResizeSection(TSectionCode kind, int32_t d) {
  const int32_t h = header_->Size(), b = body_->Size(), f = footer_->Size(), height = GetHeight();
  const int32_t bodyFirst = h, bodyLast = h + b - 1, footerFirst = h + b;
  const bool data = bandType_ == btMasterData || bandType_ == btDetailData;
  if (kind == TSectionCode::Body && parent_ &&
      parent_->Overlaps(ClassType(), {0, top_, GetWidth(), top_ + height + d}, this))
    return;
  const int32_t freeHeader = FreeRows(0, h - 1), freeBody = FreeRows(bodyFirst, bodyLast),
                freeFooter = FreeRows(footerFirst, height - 1);
  const bool keepsHeight = data && kind != TSectionCode::Body;
  if (keepsHeight && d > 0 && freeBody < d) return;
  if (kind == TSectionCode::Body && d < 0 && freeBody < -d) return;
  if (kind == TSectionCode::Header && d < 0 && freeHeader < -d) return;
  if (kind == TSectionCode::Footer && d < 0 && freeFooter < -d) return;

  auto atOrBelow = [&](int32_t row, int32_t by) {
    for (TPDObject* c : children_)
      if (c->GetTop() >= row) c->StoreTop(c->GetTop() + by);
  };
  switch (kind) {
    case TSectionCode::Header:
      if (d < 0) {
        if (const int32_t row = NthFreeRow(1, h - 1, -d, true); row > 0) MoveChildren(row, h - 1, d, true);
      } else if (const int32_t row = NthFreeRow(bodyFirst, bodyLast, d, false); row > 0) {
        MoveChildren(bodyFirst, row, d, false);
      }
      header_->StoreSize(h + d);
      break;
    case TSectionCode::Body:
      if (d < 0) {
        if (const int32_t row = NthFreeRow(bodyFirst, bodyLast, -d, true); row > 0)
          MoveChildren(row, bodyLast, d, true);
      }
      atOrBelow(footerFirst, d);
      body_->StoreSize(b + d);
      break;
    default:
      if (d < 0) {
        if (const int32_t row = NthFreeRow(footerFirst, height - 1, -d, false); row > 0)
          MoveChildren(footerFirst, row, -d, false);
      } else if (const int32_t row = NthFreeRow(bodyFirst, bodyLast, d, true); row > 0) {
        MoveChildren(row, bodyLast, -d, true);
      }
      footer_->StoreSize(f + d);
  }
  if (keepsHeight) body_->StoreSize(std::max(0, body_->Size() - d));
  SectionsChanged();
}

void TPDBand::SetHeight(int32_t v) {
  if (Loading()) {
    height_ = v;
    return;
  }
  if (v == GetHeight() || v < 1) return;
  switch (bandType_) {
    case btReportTitle:
    case btPageHeader:
      header_->StoreSize(std::max(0, v - body_->Size() - footer_->Size()));
      break;
    case btReportSummary:
    case btPageFooter:
      footer_->StoreSize(std::max(0, v - header_->Size() - body_->Size()));
      break;
    default:
      if (v < header_->Size() + footer_->Size()) {
        if (header_->Size() < GetHeight() && header_->Size() <= v) {
          footer_->StoreSize(v - header_->Size());
        } else {
          footer_->StoreSize(0);
          header_->StoreSize(v);
        }
      }
      body_->StoreSize(std::max(0, v - header_->Size() - footer_->Size()));
  }
  height_ = GetHeight();
}

void TPDBand::SetDataSetName(const std::string& name) {
  if (name == dataSetName_) return;
  dataSetName_ = name;
  DropDataSet();
  if (Loading()) return;
  GetDataSet();
  NameByDataSet();
}

void TPDBand::NameByDataSet() {
  auto none = [](const std::string& text) { return SameText(text, "[None]") || SameText(text, Translate("[None]")); };
  const bool hasCategory = !Category.empty() && !none(Category);
  std::string word;
  if (!dataSetName_.empty() && !none(dataSetName_))
    word = dataSetName_.find('[') != std::string::npos ? std::string("BandVirt")
           : report_                                   ? DataSetNameToSystem(*report_, dataSetName_)
                                                       : dataSetName_;
  else if (!hasCategory)
    word = "Band1";
  if (hasCategory) word += report_ ? NameToSystem(*report_, this, dataSetName_, 0, Category) : Category;
  EngineName(this, "bnd" + word);
}

int32_t TPDBand::GetWidth() const {
  const int32_t w = parent_ ? parent_->GetLayoutWidth() : (report_ ? report_->GetWidth() : width_);
  return HasDoubleWidth() ? w / 2 : w;
}

void TPDBand::SetLineAttributes(int32_t row, int32_t outputRow) const {
  TOutBuffer* buffer = report_ ? report_->Printer()->CurrentBuffer() : nullptr;
  if (!buffer) return;
  const TBandSection* s = SectionAt(row);
  buffer->SetLineAttr(outputRow, s->Colored ? laColor2 : laColor1);
  buffer->SetLineAttr(outputRow, s->DoubleHeight ? laH2 : laH1);
  buffer->SetLineAttr(outputRow, s->DoubleWidth ? laW2 : laW1);
}

bool TPDBand::HasDoubleWidth() const { return header_->DoubleWidth || body_->DoubleWidth || footer_->DoubleWidth; }

TBandSection* TPDBand::SectionAt(int32_t row) const {
  if (row < header_->Size()) return header_.get();
  if (row < GetHeight() - footer_->Size()) return body_.get();
  return footer_.get();
}

void TPDBand::SetBandType(TPDBandType type) {
  if (Loading()) {
    bandType_ = type;
    return;
  }
  if (type == bandType_) return;
  bandType_ = type;
  static constexpr const char* kFixedNames[] = {"BandRepTitle", "BandRepSum", "BandPageHeader", "BandPageFooter"};
  if (type <= btPageFooter) EngineName(this, kFixedNames[type]);
  const int32_t h = GetHeight();
  switch (type) {
    case btReportTitle:
    case btPageHeader:
      header_->StoreSize(h);
      footer_->StoreSize(0);
      body_->StoreSize(0);
      if (type == btPageHeader && children_.empty()) {
        auto* memo = new TPDMemo(this);
        EngineName(memo, "memPageNum");
        memo->StoreLeft(0);
        memo->StoreTop(1);
        memo->SetWidth(GetWidth());
        memo->Content()->SetText("<*>Страница [PageNo]<*>");
      }
      break;
    case btReportSummary:
    case btPageFooter:
      header_->StoreSize(0);
      footer_->StoreSize(h);
      body_->StoreSize(0);
      break;
    default:
      header_->StoreSize(1);
      footer_->StoreSize(0);
      body_->StoreSize(std::max(0, h - 1));
  }
  height_ = GetHeight();
}

std::string TPDBand::GetScriptPropName() const {
  if (bandType_ == btMasterData) return "DataSetName";
  if (bandType_ == btDetailData) return "Category";
  return {};
}

bool TPDBand::IsPropertyVisible(std::string_view name) const {
  if (name == "WIDTH" || name == "LEFT") return false;
  if (bandType_ <= btPageFooter && (name == "HEADER.SIZE" || name == "FOOTER.SIZE" || name == "DATASET")) return false;
  if (name == "CATEGORY" && !dynamic_cast<TPDBand*>(parent_)) return false;
  if (name == "CALCFIELDS") {
    // Calculated fields join a copy of a real dataset; a virtual one has no fields to add to.
    if (dataSetName_.find('[') != std::string::npos) return false;
    const TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
    const TPDDataSet* dataSet = source ? source->DataSetByName(dataSetName_) : nullptr;
    return dataSet != nullptr && !dataSet->IsVirtual();
  }
  return true;
}

bool TPDBand::IsSimple() const {
  if (!TPDContainer::IsSimple()) return false;
  if (beforeStart_->Count() > 0 || afterFinish_->Count() > 0 || !Filter.empty()) return false;
  const TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
  const TPDDataSet* dataSet = source ? source->DataSetByName(dataSetName_) : nullptr;
  return dataSet != nullptr && dataSet->OneRowDataset;
}

std::string_view TPDBand::BandTypeTitle(TPDBandType type) {
  static constexpr std::string_view titles[] = {"Report Title", "Report Summary", "Page Header", "Page Footer",
                                                "Virtual Band", "Detail Data",    "None"};
  return type < std::size(titles) ? titles[type] : std::string_view();
}

// --- TPDDocument

TPDDocument::TPDDocument(TComponent* creator) : TPDContainer(creator) {
  height_ = 40;
  // A page has one list, its report's: made inside another container it
  // leaves that container's list.
  if (parent_) parent_->RemoveChild(this);
  if (report_) report_->AddChild(this);
  if (!Loading()) EngineName(this, "Sheet1");
}

int32_t TPDDocument::FixedHeight() const { return fixedHeight_ ? fixedHeight_ : (report_ ? report_->FixedHeight : 0); }

void TPDDocument::SetFixedHeight(int32_t v) {
  fixedHeight_ = v;
  if (report_ && !Loading() && (report_->GetObjectCount() == 1 || report_->FixedHeight == 0)) report_->FixedHeight = v;
}

bool TPDDocument::FixedHeightStored() const {
  return fixedHeight_ != 0 && (!report_ || fixedHeight_ != report_->FixedHeight);
}

bool TPDDocument::TwoPasses() const { return report_ && report_->TwoPasses; }
TPDVariables* TPDDocument::IVars() const { return report_ ? report_->IVars() : nullptr; }
TPDReportParams* TPDDocument::RepParams() const { return report_ ? report_->RepParams() : nullptr; }
TPDUnionItems* TPDDocument::UnionTables() const { return report_ ? report_->UnionTables() : nullptr; }
std::string TPDDocument::XMLEncoding() const { return report_ ? report_->XMLEncoding : std::string(); }

int32_t TPDDocument::GetWidth() const { return report_ ? report_->GetWidth() : width_; }

void TPDDocument::SetHeight(int32_t v) {
  if (Loading()) {
    height_ = v;
    return;
  }
  if (v < height_)
    for (const TPDObject* c : children_)
      if (c->GetTop() + c->GetHeight() > v) return;
  height_ = std::max(v, 1);
}

bool TPDDocument::CanSetBounds(const TPDRect&, TPDContainer*) { return true; }

bool TPDDocument::CanPlace(TClass cls, const TPDRect& rect, TPDObject* object) {
  if (!cls || !cls->InheritsFrom(TPDBand::StaticClass())) return false;
  return TPDContainer::CanPlace(cls, rect, object);
}

void TPDDocument::SortChildren() {
  TPDContainer::SortChildren();
  auto moveTo = [&](TPDBandType type, bool front) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](TPDObject* o) {
      auto* b = dynamic_cast<TPDBand*>(o);
      return b && b->BandType() == type;
    });
    if (it == children_.end()) return;
    TPDObject* o = *it;
    children_.erase(it);
    if (front) {
      auto at = children_.begin();
      if (type == btReportTitle && !children_.empty()) {
        auto* first = dynamic_cast<TPDBand*>(children_.front());
        if (first && first->BandType() == btPageHeader) ++at;
      }
      children_.insert(at, o);
    } else {
      auto at = children_.end();
      if (type == btReportSummary && !children_.empty()) {
        auto* last = dynamic_cast<TPDBand*>(children_.back());
        if (last && last->BandType() == btPageFooter) --at;
      }
      children_.insert(at, o);
    }
  };
  moveTo(btPageHeader, true);
  moveTo(btReportTitle, true);
  moveTo(btPageFooter, false);
  moveTo(btReportSummary, false);
}

// --- TPDReport

TPDReport::TPDReport(TComponent* owner)
    : TPDContainer(owner),
      ivars_(std::make_unique<TPDVariables>()),
      unionTables_(std::make_unique<TPDUnionItems>()),
      repParams_(std::make_unique<TPDReportParams>()),
      printer_(std::make_unique<TPDPrinter>()) {
  RegisterLayoutClasses();
  report_ = this;
  height_ = 60;
  interpreter_ = ReportInterpreterHook(*this);
  printer_->Width = width_;
  SaveFormatSettings(MainFormat);
  SaveFormatSettings(AltFormat);
  RenamingScope scope(this);
  SetName("Report");
}

TPDReport::~TPDReport() {
  // The interpreter refers to the objects; it goes first.
  interpreter_.reset();
  ReleaseTranslateManager(*this);
  // Objects go while the report is still whole.
  DestroyComponents();
  children_.clear();
}

void TPDReport::SetWidth(int32_t v) {
  if (v < 1) v = 1;
  width_ = v;
  printer_->Width = v;
}

void TPDReport::AddChild(TPDObject* object) {
  if (dynamic_cast<TPDDocument*>(object)) TPDContainer::AddChild(object);
}

TPDDocument* TPDReport::GetPage(int index) const { return static_cast<TPDDocument*>(GetObject(index)); }

TPDDocument* TPDReport::AddPage() {
  auto* doc = new TPDDocument(this);
  if (!currentDocument_) currentDocument_ = doc;
  return doc;
}

void TPDReport::SetDataSource(TPDDataSource* source) {
  dataSource_ = source;
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->SetTag(0);
  // Datasets resolved against the old source go, private copies with them.
  ForEachContainer([](TPDContainer* c) {
    if (auto* band = dynamic_cast<TPDBand*>(c)) band->DropDataSet();
  });
}

uint32_t TPDReport::NextBandColor() { return PDNextBandColor(); }

void TPDReport::Clear() {
  DestroyComponents();
  children_.clear();
  currentDocument_ = nullptr;
  ivars_->Clear();
  unionTables_->Clear();
  repParams_->Clear();
  repParams_->Filter.clear();
  FixedHeight = 0;
  TwoPasses = true;
  XMLEncoding.clear();
}

std::string TPDReport::SaveToString() {
  EngineVer = 1;
  return SaveComponentToString(this, nullptr, false);
}

void TPDReport::SaveToStream(TStream& stream) {
  const std::string text = SaveToString();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TPDReport::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

void TPDReport::LoadFromStream(TStream& stream) {
  Clear();
  try {
    const int form = DetectComponentStreamFormat(stream);
    std::string binary;
    if (form == kComponentStreamText)
      binary = ComponentTextToBinary(ReadRestOfStream(stream));
    else if (form == kComponentStreamBinary)
      binary = ReadRestOfStream(stream);
    else
      throw EReadError("Not a stored layout");
    tLayoutReader reader(binary, 0, nullptr, nullptr);
    reader.ReadRootComponent(this);
    if (!reader.Misplaced().empty()) throw EReadError(reader.Misplaced());
  } catch (const std::exception& e) {
    LayoutLoadErrorHook(e.what());
  }
  ForEachContainer([](TPDContainer* c) {
    auto* band = dynamic_cast<TPDBand*>(c);
    if (!band) return;
    for (int i = 0; i < band->CalcFields()->GetCount(); ++i) {
      TPDFieldDef* f = band->CalcFields()->GetFieldDef(i);
      if (!IsValidIdent(f->FieldName())) f->SetFieldName("Field" + std::to_string(i + 1));
    }
  });
  if (GetObjectCount() == 0) {
    AddPage();
  }
  currentDocument_ = GetPage(0);
  if (interpreter_) interpreter_->LayoutLoaded();
}

void TPDReport::LoadFromString(const std::string& text) {
  Clear();
  if (text.empty()) {
    AddPage();
    return;
  }
  TStringStream s(text);
  LoadFromStream(s);
}

void TPDReport::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

std::string ConvertPrinterText(const std::string& text, int32_t charset) {
  return charset == kCharsetVietnamese ? VietCp1258ToSingle(text) : text;
}

// --- class records

VQ_BEGIN_CLASS(TPDObject)
VQ_PROP(Visible, &Self::Visible, &Self::SetVisible).Default(true);
VQ_PROP(Script, &Self::Script, &Self::SetScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDContainer)
VQ_PROP(Color, &Self::Color, &Self::Color).Default(0);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDMemo)
VQ_PROP(Left, &Self::GetLeft, &Self::SetLeft).NoDefault();
VQ_PROP(Top, &Self::GetTop, &Self::SetTop).NoDefault();
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth).NoDefault();
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight).NoDefault();
VQ_PROP(Alignment, &Self::Alignment, &Self::Alignment).Default(taLeftJustify);
VQ_PROP(Content, &Self::Content, &Self::SetContent);
VQ_PROP(Format, &Self::Format, &Self::Format);
VQ_PROP(HideZeros, &Self::HideZeros, &Self::HideZeros).Default(false);
VQ_PROP(WordWrap, &Self::WordWrap, &Self::WordWrap).Default(false);
VQ_PROP(AltLang, &Self::AltLang, &Self::AltLang).Default(false);
VQ_PROP(XmlClass, &Self::XmlClass, &Self::XmlClass);
VQ_PROP(XmlAttr, &Self::XmlAttr, &Self::XmlAttr);
VQ_PROP(XmlTag, &Self::XmlTag, &Self::XmlTag);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBandSection)
VQ_PROP(Colored, &Self::Colored, &Self::Colored).Default(false);
VQ_PROP(DoubleHeight, &Self::DoubleHeight, &Self::DoubleHeight).Default(false);
VQ_PROP(DoubleWidth, &Self::DoubleWidth, &Self::SetDoubleWidth).Default(false);
VQ_PROP(HideEmptyLines, &Self::HideEmptyLines, &Self::HideEmptyLines).Default(false);
VQ_PROP(Size, &Self::Size, &Self::SetSize).Default(1);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDBand)
VQ_PROP(Top, &Self::GetTop, &Self::SetTop).NoDefault();
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight).NoDefault();
VQ_PROP(Header, &Self::Header, nullptr);
VQ_PROP(Body, &Self::Body, nullptr);
VQ_PROP(Footer, &Self::Footer, nullptr);
VQ_PROP(BandType, &Self::BandType, &Self::SetBandType).NoDefault();
VQ_PROP(Filter, &Self::Filter, &Self::Filter);
VQ_PROP(SortKeys, &Self::SortKeys, &Self::SortKeys);
VQ_PROP(DataSetName, &Self::DataSetName, &Self::SetDataSetName);
VQ_PROP(Category, &Self::Category, &Self::Category);
VQ_PROP(GroupFields, &Self::GroupFields, &Self::GroupFields);
VQ_PROP(ShowEmpty, &Self::ShowEmpty, &Self::ShowEmpty).Default(false);
VQ_PROP(BeforeStart, &Self::BeforeStart, &Self::SetBeforeStart);
VQ_PROP(AfterFinish, &Self::AfterFinish, &Self::SetAfterFinish);
VQ_PROP(XmlSection, &Self::XmlSection, &Self::XmlSection);
VQ_PROP(CalcFields, &Self::CalcFields, nullptr);
VQ_PROP(ChildXMLTag, &Self::ChildXMLTag, &Self::ChildXMLTag);
VQ_PROP(IsChildMemoXMLAttributes, &Self::IsChildMemoXMLAttributes, &Self::IsChildMemoXMLAttributes).Default(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDDocument)
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight).NoDefault();
VQ_PROP(FixedHeight, &Self::OwnFixedHeight, &Self::SetFixedHeight).Stored<&Self::FixedHeightStored>();
VQ_PROP(TwoPasses, &Self::TwoPasses, nullptr).Stored(false);
VQ_PROP(NewPage, &Self::NewPage, &Self::NewPage).Default(false);
VQ_PROP(IVars, &Self::IVars, nullptr).Stored(false);
VQ_PROP(RepParams, &Self::RepParams, nullptr).Stored(false);
VQ_PROP(UnionTables, &Self::UnionTables, nullptr).Stored(false);
VQ_PROP(XMLEncoding, &Self::XMLEncoding, nullptr).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDReport)
VQ_PROP(EngineVer, &Self::EngineVer, &Self::EngineVer).NoDefault();
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth).NoDefault();
VQ_PROP(Stage, &Self::Stage, nullptr).Stored(false);
VQ_PROP(IVars, &Self::IVars, nullptr);
VQ_PROP(UnionTables, &Self::UnionTables, nullptr);
VQ_PROP(RepParams, &Self::RepParams, nullptr);
VQ_PROP(FixedHeight, &Self::FixedHeight, &Self::FixedHeight).NoDefault();
VQ_PROP(TwoPasses, &Self::TwoPasses, &Self::TwoPasses).NoDefault();
VQ_PROP(XMLEncoding, &Self::XMLEncoding, &Self::XMLEncoding);
VQ_END_CLASS

void RegisterLayoutClasses() {
  RegisterClasses({TPDObject::StaticClass(), TPDContainer::StaticClass(), TPDMemo::StaticClass(),
                   TPDBand::StaticClass(), TPDDocument::StaticClass()});
  RegisterPDDataClasses();
}

}  // namespace vq
