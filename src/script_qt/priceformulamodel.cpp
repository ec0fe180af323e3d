#include "script_qt/priceformulamodel.h"

#include <algorithm>
#include <cctype>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/menu/prices.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/stationenums.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "script/pricelang.h"

namespace vq {

tErrorDescr eCorrectPriceFormula{
    .Code = 591, .Raise = 1, .NoLastError = 1, .Format = "Correct errors before saving the Price Formula."};

namespace {

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string TrimRightBreaks(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The species whose formulas a formula of that kind is.
TPriceSpecies SpeciesOfKind(int kind) {
  switch (kind) {
    case frConsumation:
      return psConsumation;
    case frBonus:
      return psBonus;
    case frLoLimit:
      return psLoLimit;
    default:
      return psNone;
  }
}

constexpr std::string_view kBeginLine = "begin\r\n";

// A compile error's position ("row:col") counted in the editor's text, which
// is the script's text from byte start on: the lines before it are left out,
// and on its first line the columns before it. A position past the editor's
// text (the wrapper's closing "end.") is the end of its last line.
std::string EditorPosition(std::string_view script, size_t start, const std::string& editorText, int row, int col) {
  const std::string_view head = script.substr(0, std::min(start, script.size()));
  const int startRow = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
  const size_t lineStart = head.rfind('\n') == std::string_view::npos ? 0 : head.rfind('\n') + 1;
  const int startCol = 1 + static_cast<int>(head.size() - lineStart);
  int editorRow = row - startRow + 1;
  int editorCol = row == startRow ? col - startCol + 1 : col;
  const int lines = 1 + static_cast<int>(std::count(editorText.begin(), editorText.end(), '\n'));
  if (editorRow < 1) {
    editorRow = 1;
    editorCol = 1;
  } else if (editorRow > lines) {
    std::string last = editorText.substr(editorText.rfind('\n') == std::string::npos ? 0 : editorText.rfind('\n') + 1);
    if (!last.empty() && last.back() == '\r') last.pop_back();
    editorRow = lines;
    editorCol = static_cast<int>(last.size()) + 1;
  }
  return std::to_string(editorRow) + ":" + std::to_string(std::max(editorCol, 1));
}

}  // namespace

std::string ReplaceIdentifier(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const bool start = i == 0 || !IdentChar(text[i - 1]);
    if (start && text.size() - i >= from.size() && SameText(std::string_view(text).substr(i, from.size()), from) &&
        (i + from.size() == text.size() || !IdentChar(text[i + from.size()]))) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

TPriceFormulaModel::TPriceFormulaModel(int32_t priceType, int32_t formula, int kind)
    : priceType_(priceType), formula_(formula), kind_(kind) {}

TPriceFormulaModel::~TPriceFormulaModel() = default;

std::vector<int> TPriceFormulaModel::OfferedKinds(int kind) {
  switch (kind) {
    case frNone:
      return {};
    case frConsumation:
      return {frPrice, frConsumation, frConstant, frLoLimit};
    case frBonus:
      return {frPrice, frBonus, frConstant, frLoLimit};
    default:
      return {frPrice, frConstant, frLoLimit};
  }
}

std::string TPriceFormulaModel::WrapBeginEnd(const std::string& text) {
  if (text.size() > 5 && SameText(std::string_view(text).substr(0, 5), "BEGIN") && (text[5] == '\r' || text[5] == ' '))
    return text;
  return std::string(kBeginLine) + text + "\r\nend.";
}

void TPriceFormulaModel::RefreshLists() {
  prices_.clear();
  consts_.clear();
  keys_.clear();
  for (int ref : OfferedKinds(kind_)) {
    const bool constants = ref == frConstant;
    TReferentCollection* c = CollectionByRefNo(constants ? kPriceConstantsRefNo : kPriceTypesRefNo);
    for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
      auto* item = static_cast<TReferentItem*>(c->GetItem(i));
      if (!IsOwnStatusActive(item)) continue;
      if (!constants) {
        auto* type = ObjectAs<TPriceType>(static_cast<TObject*>(item));
        if (type == nullptr) continue;
        const bool ownPriceAllowed = ref == frPrice && (kind_ == frConsumation || kind_ == frBonus);
        if (type->GetIdent() == priceType_ && !ownPriceAllowed) continue;
        if (ShowAvailable) {
          const int tested = kind_ == frPrice || kind_ == frConstant || kind_ == frCost ? frPrice : kind_;
          if (type->FindFormulaReferring(priceType_, {tested}, SpeciesOfKind(kind_)) != nullptr) continue;
        }
      }
      TFormulaListItem entry;
      entry.Caption = FormulaVarCaption(item, ref);
      entry.Key = FormulaVarName(item->GetIdent(), ref);
      entry.Detail = item->GetName() + " (" + GetEnumCaption(TypeInfoOf<TFormulaRef>(), ref) + ")";
      entry.Item = item;
      (constants ? consts_ : prices_).push_back(std::move(entry));
    }
  }
  for (const auto* list : {&prices_, &consts_})
    for (const TFormulaListItem& entry : *list) keys_.emplace(UpperCase(entry.Key), &entry);
}

std::vector<std::pair<std::string, std::string>> TPriceFormulaModel::Functions() const {
  std::vector<std::pair<std::string, std::string>> functions;
  for (const TPriceFunction& f : PriceScriptFunctions()) functions.emplace_back(f.Name, f.Declaration);
  std::sort(functions.begin(), functions.end());
  return functions;
}

std::vector<std::string> TPriceFormulaModel::KeyWords() const {
  std::vector<std::string> words{"Price"};
  for (const auto* list : {&prices_, &consts_})
    for (const TFormulaListItem& entry : *list) words.push_back(entry.Caption);
  return words;
}

void TPriceFormulaModel::SetFormula(const std::string& stored) {
  RefreshLists();
  if (Trim(stored).empty()) {
    extended_ = false;
    text_ = "  Price := ;";
    return;
  }
  std::string text = Trim(stored);
  TPriceScript script;
  script.SetLines(text);
  const bool compiled = script.Compile();
  if (compiled)
    for (const std::string& name : script.Variables())
      if (auto it = keys_.find(UpperCase(name)); it != keys_.end())
        text = ReplaceIdentifier(text, name, it->second->Caption);
  const std::string marker = kShortNotation;
  const auto at = text.find(marker);
  extended_ = at == std::string::npos;
  // Where the editor's text starts in the stored one (uncompiled, the two
  // are the same text).
  size_t start = 0;
  if (!extended_) {
    text.erase(at, marker.size());
    const std::string upper = UpperCase(text);
    if (const auto begin = upper.find("BEGIN"); begin != std::string::npos) {
      start = begin + 5 + (begin >= at ? marker.size() : 0);
      text = text.substr(begin + 5);
      if (const auto end = UpperCase(text).find("END"); end != std::string::npos) text = text.substr(0, end);
    }
    while (text.compare(0, 2, "\r\n") == 0) {
      text.erase(0, 2);
      start += 2;
    }
    text = TrimRightBreaks(text);
  }
  text_ = text;
  if (!compiled)
    ProgramDialogs().ShowMessage(
        TMessageKind::Error,
        Format(Translate("Could not compile: %s[%s] %s"),
               {script.ErrorUnit(), EditorPosition(script.Lines(), start, text_, script.ErrorRow(), script.ErrorCol()),
                script.ErrorMsg()}));
}

std::unique_ptr<TPriceScript> TPriceFormulaModel::PrepareScript() {
  auto script = std::make_unique<TPriceScript>();
  if (Trim(text_).empty()) return script;
  if (extended_) {
    script->SetLines(text_);
    script->CompileOrRaise();
    return script;
  }
  // The error names the editor's line and column, not the wrapper's.
  const std::string wrapped = WrapBeginEnd(text_);
  const size_t start = std::string_view(kShortNotation).size() + (wrapped == text_ ? 0 : kBeginLine.size());
  script->SetLines(std::string(kShortNotation) + wrapped);
  if (!script->Compile())
    throw EPriceScriptError(script->ErrorUnit() + "[" +
                            EditorPosition(script->Lines(), start, text_, script->ErrorRow(), script->ErrorCol()) +
                            "] " + script->ErrorMsg());
  return script;
}

const TFormulaListItem* TPriceFormulaModel::FindCaption(const std::string& name) const {
  for (const auto* list : {&prices_, &consts_})
    for (const TFormulaListItem& entry : *list)
      if (entry.Caption == name) return &entry;
  return nullptr;
}

std::string TPriceFormulaModel::CaptionsToKeys(TPriceScript& script, std::string text) {
  for (const std::string& name : script.Variables()) {
    if (!script.IsHostVariable(name) || UpperCase(name) == "PRICE") continue;
    const TFormulaListItem* entry = FindCaption(name);
    if (entry == nullptr) throw Exception(Format(Translate("Unknown Variable \"%s\""), {name}));
    text = ReplaceIdentifier(text, name, entry->Key);
  }
  return text;
}

std::string TPriceFormulaModel::GetFormula() {
  std::unique_ptr<TPriceScript> script = PrepareScript();
  const std::string text = Trim(script->Lines());
  if (text.empty()) return {};
  const std::string stored = CaptionsToKeys(*script, text);
  // The price model's check: no cycle of price types through this formula.
  if (priceType_ != 0)
    if (auto* types = CollectionByRefNo(kPriceTypesRefNo))
      if (auto* type = types->Find<TPriceType>(priceType_)) {
        TPriceFormula* formula = nullptr;
        if (auto* formulas = CollectionByRefNo(kPriceFormulasRefNo)) formula = formulas->Find<TPriceFormula>(formula_);
        CheckPriceTypeRecursion(type, formula, stored);
      }
  return stored;
}

bool TPriceFormulaModel::CheckFormula() {
  errors_.clear();
  try {
    GetFormula();
    errors_ = "OK";
    return true;
  } catch (const std::exception& e) {
    errors_ = e.what();
    return false;
  }
}

void TPriceFormulaModel::Accept() {
  if (!Trim(text_).empty() && !CheckFormula()) ProcessErrorDescr(eCorrectPriceFormula, {});
}

bool TPriceFormulaModel::ExtendedEnabled() const {
  if (!extended_) return true;
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const auto nl = text_.find('\n', from);
    std::string line = text_.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return lines.size() > 1 && SameText(lines.front(), "begin") && SameText(lines.back(), "end.");
}

bool TPriceFormulaModel::ToggleExtended() {
  if (!ExtendedEnabled()) return false;
  if (!extended_) {
    text_ = WrapBeginEnd(text_);
  } else {
    const auto first = text_.find('\n');
    const auto last = text_.rfind('\n');
    text_ = first == last ? std::string() : text_.substr(first + 1, last - first - 1);
    if (!text_.empty() && text_.back() == '\r') text_.pop_back();
  }
  extended_ = !extended_;
  return true;
}

std::string TPriceFormulaModel::ExtendedCaption() const {
  return Translate(extended_ ? "Simple Mode" : "Extended Mode");
}

std::unique_ptr<TPriceScript> TPriceFormulaModel::PrepareRun() {
  std::unique_ptr<TPriceScript> script = PrepareScript();
  auto run = std::make_unique<TPriceScript>();
  run->SetLines(CaptionsToKeys(*script, script->Lines()));
  run->CompileOrRaise();
  return run;
}

}  // namespace vq
