#include "print/graph/graphreport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <set>
#include <sstream>

#include "rtl/format.h"

namespace vq {

namespace {

constexpr double kUnitsPerMm = 96.0 / 25.4;
// Master header bands with this flag repeat on every page.
constexpr int32_t kRepeatOnEveryPage = 0x40;
// A page header band with this flag also prints on the first page.
constexpr int32_t kPrintOnFirstPage = 16;

int32_t MmToUnits(double mm) { return static_cast<int32_t>(std::lround(mm * kUnitsPerMm)); }

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, TGraphReport::TGraphFunction>& Functions() {
  static std::map<std::string, TGraphReport::TGraphFunction> f;
  return f;
}

std::map<std::string, TGraphObjectFactory>& ObjectClasses() {
  static std::map<std::string, TGraphObjectFactory> c = {
      {"TGraphMemo", [] { return std::make_unique<TGraphMemo>(); }},
      {"TGraphLine", [] { return std::make_unique<TGraphLine>(); }},
  };
  return c;
}

bool IsTruthy(const TGraphValue& v) {
  if (v.IsNumber()) return v.Number != 0;
  return v.Type == TGraphValue::Kind::Text && !v.Text.empty() && !SameText(v.Text, "false");
}

bool SameValue(const TGraphValue& a, const TGraphValue& b) {
  if (a.Type != b.Type) return false;
  return a.IsNumber() ? a.Number == b.Number : a.Text == b.Text;
}

// Splits `ds."field"` (or <ds."field">); false for anything else.
bool SplitFieldRef(std::string_view e, std::string& ds, std::string& field) {
  if (e.size() >= 2 && e.front() == '<' && e.back() == '>') e = e.substr(1, e.size() - 2);
  const size_t dot = e.find(".\"");
  if (dot == std::string_view::npos || dot == 0 || e.size() < dot + 3 || e.back() != '"') return false;
  const std::string_view name = e.substr(0, dot);
  if (std::any_of(name.begin(), name.end(), [](char c) { return !(std::isalnum(uint8_t(c)) || c == '_'); }))
    return false;
  ds.assign(name);
  field.assign(e.substr(dot + 2, e.size() - dot - 3));
  return field.find('"') == std::string::npos;
}

}  // namespace

std::string TGraphValue::AsText() const {
  switch (Type) {
    case Kind::Number:
      return FloatToStr(Number, FormatSettings());
    case Kind::Text:
      return Text;
    default:
      return {};
  }
}

double TGraphValue::AsNumber() const {
  if (IsNumber()) return Number;
  double v = 0;
  return Type == Kind::Text && TryStrToFloat(Trim(Text), v, FormatSettings()) ? v : 0;
}

bool TGraphTable::FieldValue(const std::string& field, TGraphValue& value) {
  for (size_t k = 0; k < fields_.size(); ++k) {
    if (!SameText(fields_[k], field)) continue;
    value = row_ < rows_.size() && k < rows_[row_].size() ? rows_[row_][k] : TGraphValue{};
    return true;
  }
  return false;
}

void RegisterGraphObjectClass(const std::string& className, TGraphObjectFactory factory) {
  std::lock_guard lock(RegistryMutex());
  if (factory)
    ObjectClasses()[className] = std::move(factory);
  else
    ObjectClasses().erase(className);
}

std::unique_ptr<TGraphObject> CreateGraphObject(const std::string& className) {
  TGraphObjectFactory factory;
  {
    std::lock_guard lock(RegistryMutex());
    auto it = ObjectClasses().find(className);
    if (it != ObjectClasses().end()) factory = it->second;
  }
  if (!factory) throw EGraphReportError("Class " + className + " not found");
  return factory();
}

TGraphBand* TGraphPage::AddBand(std::string name, int32_t kind) {
  auto band = std::make_unique<TGraphBand>();
  band->Name = std::move(name);
  band->Kind = kind;
  band->Left = LeftUnits();
  band->Width = RightUnits() - LeftUnits();
  Bands.push_back(std::move(band));
  return Bands.back().get();
}

const std::vector<TGraphPaper>& GraphPapers() {
  constexpr double in = 25.4;
  static const std::vector<TGraphPaper> kPapers = {
      {1, 8.5 * in, 11 * in},        // Letter
      {2, 8.5 * in, 11 * in},        // Letter Small
      {3, 11 * in, 17 * in},         // Tabloid
      {4, 17 * in, 11 * in},         // Ledger
      {5, 8.5 * in, 14 * in},        // Legal
      {6, 5.5 * in, 8.5 * in},       // Statement
      {7, 7.25 * in, 10.5 * in},     // Executive
      {8, 297, 420},                 // A3
      {9, 210, 297},                 // A4
      {10, 210, 297},                // A4 Small
      {11, 148, 210},                // A5
      {12, 250, 354},                // B4
      {13, 182, 257},                // B5
      {14, 8.5 * in, 13 * in},       // Folio
      {15, 215, 275},                // Quarto
      {16, 10 * in, 14 * in},        // 10 x 14
      {17, 11 * in, 17 * in},        // 11 x 17
      {18, 8.5 * in, 11 * in},       // Note
      {19, 3.875 * in, 8.875 * in},  // Envelope #9
      {20, 4.125 * in, 9.5 * in},    // Envelope #10
      {21, 4.5 * in, 10.375 * in},   // Envelope #11
      {22, 4.75 * in, 11 * in},      // Envelope #12
      {23, 5 * in, 11.5 * in},       // Envelope #14
      {24, 17 * in, 22 * in},        // C size sheet
      {25, 22 * in, 34 * in},        // D size sheet
      {26, 34 * in, 44 * in},        // E size sheet
      {27, 110, 220},                // Envelope DL
      {28, 162, 229},                // Envelope C5
      {29, 324, 458},                // Envelope C3
      {30, 229, 324},                // Envelope C4
      {31, 114, 162},                // Envelope C6
      {32, 114, 229},                // Envelope C65
      {33, 250, 353},                // Envelope B4
      {34, 176, 250},                // Envelope B5
      {35, 176, 125},                // Envelope B6
      {36, 110, 230},                // Envelope
      {37, 3.875 * in, 7.5 * in},    // Envelope Monarch
      {38, 3.625 * in, 6.5 * in},    // 6 3/4 Envelope
      {39, 14.875 * in, 11 * in},    // US Std Fanfold
      {40, 8.5 * in, 12 * in},       // German Std Fanfold
      {41, 8.5 * in, 13 * in},       // German Legal Fanfold
  };
  return kPapers;
}

const TGraphPaper* FindGraphPaper(int32_t code) {
  for (const TGraphPaper& paper : GraphPapers())
    if (paper.Code == code) return &paper;
  return nullptr;
}

void TGraphPage::SetPaper(int32_t code, bool landscape) {
  PaperSize = code;
  Landscape = landscape;
  if (const TGraphPaper* paper = FindGraphPaper(code)) {
    PaperWidth = landscape ? paper->Height : paper->Width;
    PaperHeight = landscape ? paper->Width : paper->Height;
  } else if (landscape && PaperWidth < PaperHeight) {
    std::swap(PaperWidth, PaperHeight);
  }
}

int32_t TGraphPage::WidthUnits() const { return MmToUnits(PaperWidth); }
int32_t TGraphPage::HeightUnits() const { return MmToUnits(PaperHeight); }
int32_t TGraphPage::LeftUnits() const { return MmToUnits(MarginLeft); }
int32_t TGraphPage::RightUnits() const { return MmToUnits(PaperWidth - MarginRight); }

// --- running

struct TGraphReport::TRunState {
  int32_t PageNo = 0;
  int32_t LineNo = 0;
  int32_t CurY = 0;
  int32_t Bottom = 0;
  const TGraphPage* Page = nullptr;
  std::vector<TGraphBand*> Repeat;
  struct TTotal {
    std::string Field;
    std::string DataBand;
    double Sum = 0;
  };
  // By the band that prints it and the expression: a group footer's sum
  // restarts with each group while the summary's runs on.
  std::map<std::pair<std::string, std::string>, TTotal> Totals;
  const TGraphBand* Current = nullptr;
  bool InPageFrame = false;
};

TGraphReport::TGraphReport() = default;
TGraphReport::~TGraphReport() = default;

TGraphPage* TGraphReport::AddPage() {
  Pages.push_back(std::make_unique<TGraphPage>());
  Pages.back()->Name = "Page" + std::to_string(Pages.size());
  return Pages.back().get();
}

TGraphBand* TGraphReport::FindBand(const std::string& name) const {
  for (auto& page : Pages)
    for (auto& band : page->Bands)
      if (SameText(band->Name, name)) return band.get();
  return nullptr;
}

TGraphObject* TGraphReport::FindObject(const std::string& name) const {
  for (auto& page : Pages)
    for (auto& band : page->Bands)
      for (auto& object : band->Objects)
        if (SameText(object->Name, name)) return object.get();
  return nullptr;
}

std::string TGraphReport::UniqueName(const std::string& base) const {
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (!FindBand(name) && !FindObject(name)) return name;
  }
}

void TGraphReport::Clear() {
  Pages.clear();
  VersionNo.clear();
  Script.clear();
  script_.reset();
  prepared_.clear();
}

void TGraphReport::RegisterDataSet(const std::string& name, IGraphDataSet* dataSet) {
  if (dataSet)
    dataSets_[UpperCase(name)] = dataSet;
  else
    dataSets_.erase(UpperCase(name));
}

void TGraphReport::ClearDataSets() { dataSets_.clear(); }

void TGraphReport::RegisterFunction(const std::string& name, TGraphFunction function) {
  std::lock_guard lock(RegistryMutex());
  Functions()[UpperCase(name)] = std::move(function);
}

void TGraphReport::UnregisterFunction(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  Functions().erase(UpperCase(name));
}

// --- expressions

namespace {

// A small expression reader: numbers, 'texts', <refs>, ds."field", names,
// calls, + - * / mod div, comparisons, and/or/not, parentheses.
class TExprReader {
 public:
  TExprReader(std::string_view text, std::function<TGraphValue(const std::string&)> name,
              std::function<TGraphValue(const std::string&, const std::vector<TGraphValue>&)> call)
      : s_(text), name_(std::move(name)), call_(std::move(call)) {}

  bool Read(TGraphValue& out) {
    try {
      out = Or();
      Skip();
      return p_ == s_.size();
    } catch (const EGraphScriptError&) {
      throw;
    } catch (const EGraphReportError&) {
      return false;
    }
  }

 private:
  void Skip() {
    while (p_ < s_.size() && std::isspace(uint8_t(s_[p_]))) ++p_;
  }
  bool Word(std::string_view w) {
    Skip();
    if (s_.size() - p_ < w.size() || !SameText(s_.substr(p_, w.size()), w)) return false;
    const size_t e = p_ + w.size();
    if (std::isalpha(uint8_t(w[0])) && e < s_.size() && (std::isalnum(uint8_t(s_[e])) || s_[e] == '_')) return false;
    p_ = e;
    return true;
  }
  [[noreturn]] static void Fail() { throw EGraphReportError("bad expression"); }

  TGraphValue Or() {
    TGraphValue v = And();
    while (Word("or")) {
      const TGraphValue r = And();
      v = TGraphValue::Of(IsTruthy(v) || IsTruthy(r) ? 1.0 : 0.0);
    }
    return v;
  }
  TGraphValue And() {
    TGraphValue v = Compare();
    while (Word("and")) {
      const TGraphValue r = Compare();
      v = TGraphValue::Of(IsTruthy(v) && IsTruthy(r) ? 1.0 : 0.0);
    }
    return v;
  }
  TGraphValue Compare() {
    TGraphValue a = Add();
    for (std::string_view op : {"<>", "<=", ">=", "=", "<", ">"}) {
      if (!Word(op)) continue;
      const TGraphValue b = Add();
      int c;
      if (a.IsNumber() || b.IsNumber()) {
        const double x = a.AsNumber(), y = b.AsNumber();
        c = x < y ? -1 : x > y ? 1 : 0;
      } else {
        c = a.AsText().compare(b.AsText());
      }
      bool r = op == "="    ? c == 0
               : op == "<>" ? c != 0
               : op == "<"  ? c < 0
               : op == ">"  ? c > 0
               : op == "<=" ? c <= 0
                            : c >= 0;
      return TGraphValue::Of(r ? 1.0 : 0.0);
    }
    return a;
  }
  TGraphValue Add() {
    TGraphValue v = Mul();
    for (;;) {
      if (Word("+")) {
        const TGraphValue r = Mul();
        if (v.IsNumber() && r.IsNumber())
          v = TGraphValue::Of(v.Number + r.Number);
        else
          v = TGraphValue::Of(v.AsText() + r.AsText());
      } else if (Word("-")) {
        v = TGraphValue::Of(v.AsNumber() - Mul().AsNumber());
      } else {
        return v;
      }
    }
  }
  TGraphValue Mul() {
    TGraphValue v = Unary();
    for (;;) {
      if (Word("*")) {
        v = TGraphValue::Of(v.AsNumber() * Unary().AsNumber());
      } else if (Word("/")) {
        const double d = Unary().AsNumber();
        v = TGraphValue::Of(d == 0 ? 0 : v.AsNumber() / d);
      } else if (Word("mod") || Word("div")) {
        const bool mod = SameText(s_.substr(p_ - 3, 3), "mod");
        const auto d = static_cast<int64_t>(Unary().AsNumber());
        const auto n = static_cast<int64_t>(v.AsNumber());
        v = TGraphValue::Of(d == 0 ? 0.0 : static_cast<double>(mod ? n % d : n / d));
      } else {
        return v;
      }
    }
  }
  TGraphValue Unary() {
    if (Word("-")) return TGraphValue::Of(-Unary().AsNumber());
    if (Word("not")) return TGraphValue::Of(IsTruthy(Unary()) ? 0.0 : 1.0);
    return Primary();
  }
  TGraphValue Primary() {
    Skip();
    if (p_ >= s_.size()) Fail();
    const char c = s_[p_];
    if (c == '(') {
      ++p_;
      TGraphValue v = Or();
      if (!Word(")")) Fail();
      return v;
    }
    if (c == '\'') {
      std::string text;
      for (++p_;; ++p_) {
        if (p_ >= s_.size()) Fail();
        if (s_[p_] == '\'') {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
            text += '\'';
            ++p_;
            continue;
          }
          ++p_;
          break;
        }
        text += s_[p_];
      }
      return TGraphValue::Of(std::move(text));
    }
    if (c == '<') {
      const size_t e = s_.find('>', p_);
      if (e == std::string_view::npos) Fail();
      std::string ref(s_.substr(p_ + 1, e - p_ - 1));
      p_ = e + 1;
      return name_(ref);
    }
    if (std::isdigit(uint8_t(c)) || c == '.') {
      size_t e = p_;
      while (e < s_.size() && (std::isdigit(uint8_t(s_[e])) || s_[e] == '.')) ++e;
      double v = 0;
      TFormatSettings dot;
      dot.DecimalSeparator = '.';
      if (!TryStrToFloat(s_.substr(p_, e - p_), v, dot)) Fail();
      p_ = e;
      return TGraphValue::Of(v);
    }
    if (std::isalpha(uint8_t(c)) || c == '_') {
      size_t e = p_;
      while (e < s_.size() && (std::isalnum(uint8_t(s_[e])) || s_[e] == '_' || s_[e] == '#')) ++e;
      std::string ident(s_.substr(p_, e - p_));
      p_ = e;
      if (p_ + 1 < s_.size() && s_[p_] == '.' && s_[p_ + 1] == '"') {
        const size_t close = s_.find('"', p_ + 2);
        if (close == std::string_view::npos) Fail();
        ident += std::string(s_.substr(p_, close + 1 - p_));
        p_ = close + 1;
        return name_(ident);
      }
      Skip();
      if (p_ < s_.size() && s_[p_] == '(') {
        ++p_;
        std::vector<TGraphValue> args;
        if (!Word(")")) {
          do args.push_back(Or());
          while (Word(","));
          if (!Word(")")) Fail();
        }
        return call_(ident, args);
      }
      return name_(ident);
    }
    Fail();
  }

  std::string_view s_;
  size_t p_ = 0;
  std::function<TGraphValue(const std::string&)> name_;
  std::function<TGraphValue(const std::string&, const std::vector<TGraphValue>&)> call_;
};

}  // namespace

TGraphValue TGraphReport::Evaluate(const std::string& expression) {
  const std::string e = Trim(expression);
  auto byName = [this](const std::string& name) -> TGraphValue {
    if (SameText(name, "PAGE#")) {
      TGraphValue v;
      if (OnGetValue && OnGetValue(name, v)) return v;
      return TGraphValue::Of(PageNo());
    }
    if (SameText(name, "LINE#")) return TGraphValue::Of(run_ ? run_->LineNo : 0);
    std::string ds, field;
    if (SplitFieldRef(name, ds, field)) {
      auto found = dataSets_.find(UpperCase(ds));
      TGraphValue v;
      if (found != dataSets_.end() && found->second->FieldValue(field, v)) return v;
    }
    TGraphValue v;
    if (OnGetValue && OnGetValue(name, v)) return v;
    return {};
  };
  if (run_ && run_->Current) {
    auto total = run_->Totals.find({UpperCase(run_->Current->Name), e});
    if (total != run_->Totals.end()) return TGraphValue::Of(total->second.Sum);
  }
  // Whole names first: variables may hold spaces ("Report Title").
  {
    TGraphValue v;
    std::string ds, field;
    if (!SplitFieldRef(e, ds, field) && !SameText(e, "PAGE#") && !SameText(e, "LINE#") && OnGetValue &&
        OnGetValue(e, v))
      return v;
  }
  // The report functions first, then the document's script.
  auto call = [this](const std::string& name, const std::vector<TGraphValue>& args) -> TGraphValue {
    TGraphFunction f;
    {
      std::lock_guard lock(RegistryMutex());
      auto it = Functions().find(UpperCase(name));
      if (it != Functions().end()) f = it->second;
    }
    if (f) return f(args);
    TGraphValue result;
    if (script_ && script_->Call(name, args, result)) return result;
    return {};
  };
  TGraphValue out;
  if (TExprReader(e, byName, call).Read(out)) return out;
  return {};
}

std::string TGraphReport::ExpandText(const TGraphMemo& memo, TGraphValue* whole) {
  std::string out;
  const std::string& t = memo.Text;
  size_t k = 0;
  while (k < t.size()) {
    const size_t open = t.find('[', k);
    if (open == std::string::npos) {
      out.append(t, k, std::string::npos);
      break;
    }
    out.append(t, k, open - k);
    int depth = 0;
    size_t close = open;
    for (; close < t.size(); ++close) {
      if (t[close] == '[') ++depth;
      if (t[close] == ']' && --depth == 0) break;
    }
    if (close >= t.size()) {
      out.append(t, open, std::string::npos);
      break;
    }
    const TGraphValue v = Evaluate(t.substr(open + 1, close - open - 1));
    if (whole && open == 0 && close + 1 == t.size()) *whole = v;
    if (v.IsNumber()) {
      if (!(memo.HideZeros && v.Number == 0))
        out += memo.Format.empty() ? v.AsText() : vq::Format(memo.Format, {v.Number}, Settings);
    } else {
      out += v.AsText();
    }
    k = close + 1;
  }
  return out;
}

// --- bands

namespace {

int32_t LineHeight(int32_t fontSize) { return static_cast<int32_t>(std::lround(fontSize * 96.0 / 72.0 * 1.2)); }

int32_t TextLines(const std::string& text, int32_t width, int32_t fontSize) {
  const double charWidth = std::max(1.0, fontSize * 96.0 / 72.0 * 0.55);
  const auto perLine = std::max<size_t>(1, static_cast<size_t>(width / charWidth));
  int32_t lines = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines += static_cast<int32_t>(std::max<size_t>(1, (line.size() + perLine - 1) / perLine));
  return std::max(1, lines);
}

}  // namespace

int32_t TGraphReport::BandHeight(TGraphBand& band) {
  int32_t height = band.Height;
  int32_t maxStretch = 0;
  for (auto& object : band.Objects) {
    auto* memo = dynamic_cast<TGraphMemo*>(object.get());
    if (!memo || !memo->Visible || memo->Stretch == TGraphStretch::smDontStretch) continue;
    const int32_t need = TextLines(ExpandText(*memo), memo->Width, memo->FontSize) * LineHeight(memo->FontSize) + 2;
    maxStretch = std::max(maxStretch, std::max(need, memo->Height) + (memo->Top - band.Top));
  }
  return std::max(height, maxStretch);
}

void TGraphReport::StartPage() {
  TGraphPreparedPage page;
  page.Width = run_->Page->WidthUnits();
  page.Height = run_->Page->HeightUnits();
  prepared_.push_back(std::move(page));
  ++run_->PageNo;
  run_->CurY = MmToUnits(run_->Page->MarginTop);
  run_->Bottom = run_->Page->HeightUnits() - MmToUnits(run_->Page->MarginBottom);
  run_->InPageFrame = true;
  for (auto& band : run_->Page->Bands) {
    if (band->Kind == graphband::kPageFooter) run_->Bottom -= band->Height;
  }
  for (auto& band : run_->Page->Bands) {
    if (band->Kind == graphband::kPageHeader && (run_->PageNo > 1 || (band->Flags & kPrintOnFirstPage)))
      PrintBand(*band);
  }
  if (run_->PageNo > 1 && RepeatHeaders)
    for (TGraphBand* band : run_->Repeat) PrintBand(*band);
  run_->InPageFrame = false;
}

void TGraphReport::FinishPage() {
  run_->InPageFrame = true;
  run_->CurY = run_->Bottom;
  for (auto& band : run_->Page->Bands)
    if (band->Kind == graphband::kPageFooter) PrintBand(*band);
  run_->InPageFrame = false;
}

void TGraphReport::PrintBand(TGraphBand& band) {
  const int32_t height = BandHeight(band);
  if (!run_->InPageFrame && run_->CurY + height > run_->Bottom && run_->CurY > MmToUnits(run_->Page->MarginTop)) {
    FinishPage();
    StartPage();
  }
  if (band.Kind == graphband::kMasterHeader && (band.Flags & kRepeatOnEveryPage) &&
      std::find(run_->Repeat.begin(), run_->Repeat.end(), &band) == run_->Repeat.end())
    run_->Repeat.push_back(&band);
  TGraphPreparedPage& page = prepared_.back();
  const TGraphBand* outer = run_->Current;
  run_->Current = &band;
  const int32_t dy = run_->CurY - band.Top;
  const TGraphBand* cross = nullptr;
  const TGraphBand* crossFooter = nullptr;
  if (CrossRecords > 0)
    for (auto& b : run_->Page->Bands) {
      if (b->Kind == graphband::kCrossData) cross = b.get();
      if (b->Kind == graphband::kCrossFooter) crossFooter = b.get();
    }
  auto within = [](const TGraphBand* stripe, const TGraphObject& o) {
    return stripe && o.Left >= stripe->Left && o.Left < stripe->Left + std::max(1, stripe->Width);
  };
  // Each object with the cross records it prints for and the shift of each.
  std::vector<std::pair<TGraphObject*, int32_t>> work;
  const int32_t first = std::clamp(CrossFirst, 0, std::max(0, CrossRecords));
  const int32_t last = CrossShown > 0 ? std::min(CrossRecords, first + CrossShown) : CrossRecords;
  for (auto& object : band.Objects) {
    if (within(cross, *object)) {
      for (int32_t r = first; r < last; ++r) work.emplace_back(object.get(), r);
    } else if (within(crossFooter, *object)) {
      if (last == CrossRecords) work.emplace_back(object.get(), kCrossFooter);
    } else {
      work.emplace_back(object.get(), kNoCross);
    }
  }
  for (auto& [object, record] : work) {
    crossRecord_ = record;
    if (!object->OnBeforePrint.empty() && script_) script_->RunEvent(object->OnBeforePrint, *object);
    const int32_t shift = record >= 0              ? (record - first) * cross->Width
                          : record == kCrossFooter ? (last - first - 1) * (cross ? cross->Width : 0)
                                                   : 0;
    TGraphItem item;
    item.Left = object->Left + shift;
    item.Top = object->Top + dy;
    item.Width = object->Width;
    item.Height = object->Height;
    if (auto* memo = dynamic_cast<TGraphMemo*>(object)) {
      if (!memo->Visible) continue;
      TGraphValue value;
      item.Text = ExpandText(*memo, &value);
      item.IsNumber = value.IsNumber();
      item.Number = value.Number;
      if (memo->Stretch == TGraphStretch::smMaxHeight)
        item.Height = height - (memo->Top - band.Top);
      else if (memo->Stretch == TGraphStretch::smActualHeight)
        item.Height =
            std::max(memo->Height, TextLines(item.Text, memo->Width, memo->FontSize) * LineHeight(memo->FontSize) + 2);
      item.FontName = memo->FontName;
      item.FontSize = memo->FontSize;
      item.FontBold = memo->FontBold;
      item.FontItalic = memo->FontItalic;
      item.FontUnderline = memo->FontUnderline;
      item.FontStrikeOut = memo->FontStrikeOut;
      item.FontColor = memo->FontColor;
      item.Align = memo->Align;
      item.VCenter = memo->VCenter;
      item.FrameTyp = memo->FrameTyp;
      item.FillColor = memo->FillColor;
      if (!memo->Highlight.empty() && IsTruthy(Evaluate(memo->Highlight))) item.FillColor = memo->HighlightColor;
    } else if (dynamic_cast<TGraphLine*>(object)) {
      item.Type = TGraphItem::Kind::Line;
    } else if (!object->PrepareItem(*this, item)) {
      continue;
    }
    page.Items.push_back(std::move(item));
  }
  crossRecord_ = kNoCross;
  run_->Current = outer;
  run_->CurY += height;
}

void TGraphReport::Accumulate(TGraphBand& dataBand) {
  for (auto& [expression, total] : run_->Totals) {
    if (!total.DataBand.empty() && !SameText(total.DataBand, dataBand.Name)) continue;
    total.Sum += Evaluate(total.Field).AsNumber();
  }
}

void TGraphReport::ResetTotals(const TGraphBand& footer) {
  for (auto& [key, total] : run_->Totals)
    if (key.first == UpperCase(footer.Name)) total.Sum = 0;
}

void TGraphReport::StartScript() {
  script_.reset();
  if (Trim(Script).empty()) return;
  script_ = GraphScriptHook(*this);
  if (!script_) throw EGraphScriptError("The report's script cannot run: no script engine is installed");
}

void TGraphReport::PrepareReport() {
  StartScript();
  prepared_.clear();
  run_ = std::make_unique<TRunState>();
  // Totals: every [SUM(<ds."field">,band)] of the document.
  for (auto& page : Pages)
    for (auto& band : page->Bands)
      for (auto& object : band->Objects) {
        auto* memo = dynamic_cast<TGraphMemo*>(object.get());
        if (!memo) continue;
        for (size_t k = memo->Text.find("[SUM("); k != std::string::npos; k = memo->Text.find("[SUM(", k + 1)) {
          const size_t close = memo->Text.find(")]", k);
          if (close == std::string::npos) break;
          const std::string expression = memo->Text.substr(k + 1, close + 1 - k - 1);
          const std::string args = expression.substr(4, expression.size() - 5);
          const size_t comma = args.rfind(',');
          TRunState::TTotal total;
          total.Field = Trim(comma == std::string::npos ? args : args.substr(0, comma));
          if (comma != std::string::npos) total.DataBand = Trim(args.substr(comma + 1));
          run_->Totals.emplace(std::make_pair(UpperCase(band->Name), expression), std::move(total));
        }
      }
  for (auto& pagePtr : Pages) {
    TGraphPage& page = *pagePtr;
    run_->Page = &page;
    run_->Repeat.clear();
    StartPage();
    auto bandsOf = [&](int32_t kind) {
      std::vector<TGraphBand*> out;
      for (auto& band : page.Bands)
        if (band->Kind == kind) out.push_back(band.get());
      std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
      return out;
    };
    for (TGraphBand* band : bandsOf(graphband::kReportTitle)) PrintBand(*band);
    for (TGraphBand* band : bandsOf(graphband::kMasterHeader)) PrintBand(*band);
    const auto headers = bandsOf(graphband::kGroupHeader);
    auto footers = bandsOf(graphband::kGroupFooter);
    std::reverse(footers.begin(), footers.end());  // footers[k] closes headers[k]
    auto printFooters = [&](size_t from) {
      for (size_t k = headers.size(); k-- > from;)
        if (k < footers.size()) {
          PrintBand(*footers[k]);
          ResetTotals(*footers[k]);
        }
    };
    for (TGraphBand* data : bandsOf(graphband::kMasterData)) {
      if (data->DataSet.empty()) {
        PrintBand(*data);
        continue;
      }
      auto found = dataSets_.find(UpperCase(data->DataSet));
      if (found == dataSets_.end()) throw EGraphReportError("Dataset \"" + data->DataSet + "\" not found");
      IGraphDataSet& ds = *found->second;
      std::vector<TGraphValue> last(headers.size());
      bool first = true;
      run_->LineNo = 0;
      for (ds.First(); !ds.Eof(); ds.Next()) {
        size_t changed = headers.size();
        std::vector<TGraphValue> now(headers.size());
        for (size_t k = 0; k < headers.size(); ++k) {
          now[k] = Evaluate(headers[k]->Condition);
          if (changed == headers.size() && (first || !SameValue(now[k], last[k]))) changed = k;
        }
        if (!first && changed < headers.size()) {
          ds.Prior();
          printFooters(changed);
          ds.Next();
        }
        for (size_t k = changed; k < headers.size(); ++k) PrintBand(*headers[k]);
        last = std::move(now);
        first = false;
        ++run_->LineNo;
        PrintBand(*data);
        Accumulate(*data);
      }
      if (!first) {
        ds.Prior();
        printFooters(0);
      }
    }
    for (TGraphBand* band : bandsOf(graphband::kMasterFooter)) PrintBand(*band);
    for (TGraphBand* band : bandsOf(graphband::kReportSummary)) PrintBand(*band);
    FinishPage();
  }
  run_.reset();
}

int32_t TGraphReport::PageNo() const { return run_ ? run_->PageNo : 1; }

void TGraphReport::BeginManual() {
  if (Pages.empty()) throw EGraphReportError("The report has no page");
  StartScript();
  prepared_.clear();
  run_ = std::make_unique<TRunState>();
  run_->Page = Pages.front().get();
  StartPage();
}

void TGraphReport::ShowBand(const std::string& name) {
  TGraphBand* band = FindBand(name);
  if (!band) throw EGraphReportError("Band \"" + name + "\" not found");
  ShowBand(*band);
}

void TGraphReport::ShowBand(TGraphBand& band) {
  if (!run_) throw EGraphReportError("ShowBand outside a build");
  if (band.Kind == graphband::kMasterData) ++run_->LineNo;
  PrintBand(band);
}

void TGraphReport::NewPage() {
  if (!run_) throw EGraphReportError("NewPage outside a build");
  FinishPage();
  StartPage();
}

void TGraphReport::EndManual() {
  if (!run_) return;
  FinishPage();
  run_.reset();
}

// --- exports

namespace {

std::vector<std::vector<const TGraphItem*>> RowsOf(const TGraphPreparedPage& page) {
  std::vector<const TGraphItem*> texts;
  for (auto& item : page.Items)
    if (item.Type == TGraphItem::Kind::Text && !item.Text.empty()) texts.push_back(&item);
  std::stable_sort(texts.begin(), texts.end(),
                   [](auto* a, auto* b) { return a->Top != b->Top ? a->Top < b->Top : a->Left < b->Left; });
  std::vector<std::vector<const TGraphItem*>> rows;
  for (auto* item : texts) {
    if (rows.empty() || rows.back().front()->Top != item->Top) rows.emplace_back();
    rows.back().push_back(item);
  }
  return rows;
}

}  // namespace

std::string TGraphReport::ExportText() const {
  std::string out;
  for (size_t p = 0; p < prepared_.size(); ++p) {
    if (p) out += "\f\n";
    for (auto& row : RowsOf(prepared_[p])) {
      std::string line;
      for (auto* item : row) {
        if (!line.empty()) line += ' ';
        std::string text = item->Text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        line += text;
      }
      out += line + "\n";
    }
  }
  return out;
}

std::string TGraphReport::ExportHtml() const {
  const auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\n':
          out += "<br>";
          break;
        case '\r':
          break;
        default:
          out += c;
      }
    return out;
  };
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Report</title>\n</head>\n<body>\n";
  for (size_t p = 0; p < prepared_.size(); ++p) {
    if (p) out += "<hr>\n";
    out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
    for (auto& row : RowsOf(prepared_[p])) {
      out += "<tr>";
      for (auto* item : row) out += "<td>" + escaped(item->Text) + "</td>";
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  return out + "</body>\n</html>\n";
}

std::string TGraphReport::ExportRtf() const {
  // Characters beyond ASCII as \uN? with N the signed 16-bit UTF-16 unit.
  const auto escaped = [](const std::string& text) {
    std::string out;
    const auto unit = [&out](uint32_t u) { out += "\\u" + std::to_string(int16_t(uint16_t(u))) + "?"; };
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        if (c == '\n')
          out += "\\line ";
        else if (c != '\r')
          out += char(c);
        ++i;
        continue;
      }
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      uint32_t code = length == 1 ? uint32_t('?') : c & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
      i += size_t(length);
      if (code > 0xFFFF) {
        code -= 0x10000;
        unit(0xD800 + (code >> 10));
        unit(0xDC00 + (code & 0x3FF));
      } else {
        unit(code);
      }
    }
    return out;
  };
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  for (size_t p = 0; p < prepared_.size(); ++p) {
    if (p) out += "\\page\n";
    for (auto& row : RowsOf(prepared_[p])) {
      for (size_t k = 0; k < row.size(); ++k) out += (k ? "\\tab " : "") + escaped(row[k]->Text);
      out += "\\par\n";
    }
  }
  return out + "}\n";
}

std::string TGraphReport::ExportCsv() const {
  std::string out;
  for (auto& page : prepared_)
    for (auto& row : RowsOf(page)) {
      for (size_t k = 0; k < row.size(); ++k) {
        if (k) out += ',';
        const std::string& t = row[k]->Text;
        if (t.find_first_of(",\"\n") == std::string::npos) {
          out += t;
          continue;
        }
        out += '"';
        for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
      }
      out += "\r\n";
    }
  return out;
}

}  // namespace vq
