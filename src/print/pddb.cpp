#include "print/pddb.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "core/text/localize.h"
#include "rtl/checkedint.h"
#include "rtl/filer.h"
#include "rtl/format.h"
#include "rtl/processstate.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

const TProcessStateReset kStoreCaptionsReset{[] { StoreCaptions() = false; }};

// The name without " DESC" and what follows it.
std::string_view StripDesc(std::string_view name) {
  const std::string upper = UpperCase(name);
  size_t at = upper.find(" DESC");
  return at == std::string::npos ? name : name.substr(0, at);
}

std::string TrimText(std::string_view s) { return Trim(s); }

// Rows of a dataset being read may not outnumber the bytes that hold them; a
// dataset without columns has no bytes per row and gets this many at most.
constexpr int32_t kMaxRowsWithoutCells = 1000000;

// Set while a data source reads its stream: row counts wait for their bytes.
thread_local int gLoadingDataSets = 0;

}  // namespace

bool& StoreCaptions() {
  static bool store = false;
  return store;
}

// --- field definitions

uint64_t TPDFieldDef::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void TPDFieldDef::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  serial_ = NextSerial();
  if (Caption.empty()) Caption = fieldName_;
}

std::string TPDFieldDef::ReferenceText(const ::vq::VarType& value) const {
  int64_t ident = 0;
  try {
    ident = VarToInt64(value);
  } catch (const EConvertError&) {
    return VarToText(value);
  }
  if (std::optional<std::string> name = ReferenceNameHook(ident, RefColNum)) return name->substr(0, 255);
  return VarToText(value);
}

bool TPDFieldDef::MatchesName(std::string_view name) const {
  return SameText(name, fieldName_) || SameText(name, Caption) || SameText(name, UserName()) ||
         SameText(name, Translate(Caption));
}

bool TPDFieldDef::CaptionStored() const { return StoreCaptions() && Caption != fieldName_; }
bool TPDFieldDef::AliasInfoStored() const { return !SameText(AliasInfo, fieldName_); }

void TPDFieldDef::Assign(TPersistent* source) {
  auto* f = ObjectAs<TPDFieldDef>(source);
  if (!f) return TCollectionItem::Assign(source);
  fieldName_ = f->fieldName_;
  VarType = f->VarType;
  Caption = f->Caption;
  RefColNum = f->RefColNum;
  LinkTable = f->LinkTable;
  Visible = f->Visible;
  AliasInfo = f->AliasInfo;
  Desc = f->Desc;
  userName_ = f->userName_;
  Expression = f->Expression;
}

TPDFieldDefs::TPDFieldDefs(TPDDataSet* dataSet) : TCollection(TPDFieldDef::StaticClass()), dataSet_(dataSet) {}

TPDFieldDef* TPDFieldDefs::AddField(TPDVarType type, const std::string& name, const std::string& caption,
                                    int32_t refColNum) {
  auto* f = static_cast<TPDFieldDef*>(Add());
  f->VarType = type;
  f->Caption = caption.empty() ? name : caption;
  f->SetFieldName(name);
  f->RefColNum = refColNum;
  return f;
}

TPDFieldDef* TPDFieldDefs::AddCopy(const TPDFieldDef& field) {
  TPDFieldDef* f = AddField(field.VarType, field.FieldName(), field.Caption, field.RefColNum);
  f->Expression = field.Expression;
  f->SetUserName(field.Caption);
  return f;
}

void TPDFieldDefs::MergeFrom(const TPDFieldDefs& fields) {
  for (int i = 0; i < fields.Count(); ++i)
    if (IndexOfField(fields.GetFieldDef(i)->FieldName()) < 0) AddCopy(*fields.GetFieldDef(i));
  if (dataSet_) dataSet_->ResizeTables();
}

int TPDFieldDefs::IndexOfField(std::string_view name) const {
  name = StripDesc(name);
  for (int i = 0; i < Count(); ++i)
    if (SameText(GetFieldDef(i)->FieldName(), name)) return i;
  return -1;
}

int TPDFieldDefs::IndexOfCaption(std::string_view name) const {
  name = StripDesc(name);
  for (int i = 0; i < Count(); ++i) {
    const TPDFieldDef* f = GetFieldDef(i);
    if (SameText(f->Caption, name) || SameText(f->UserName(), name) || SameText(Translate(f->Caption), name)) return i;
  }
  return -1;
}

// --- datasets

TPDDataSet::TPDDataSet() : fieldDefs_(std::make_unique<TPDFieldDefs>(this)) {}
TPDDataSet::~TPDDataSet() = default;

void TPDDataSet::SetName(std::string name) {
  name_ = std::move(name);
  if (systemName_.empty()) systemName_ = name_;
  if (Caption.empty()) Caption = name_;
}

bool TPDDataSet::CaptionStored() const { return StoreCaptions() && Caption != name_; }

VarType TPDDataSet::TypedEmpty(int field) const {
  VarType v;
  v.Type = fieldDefs_->GetFieldDef(field)->VarType;
  return v;
}

void TPDDataSet::Renumber() {
  refCount_ = 0;
  for (int i = 0; i < fieldDefs_->Count(); ++i) {
    TPDFieldDef* f = fieldDefs_->GetFieldDef(i);
    f->RefSlot = f->IsReference() ? refCount_++ : -1;
  }
}

void TPDDataSet::ResizeTo(int32_t rows) {
  if (rows < 0) rows = 0;
  rawCount_ = rows;
  const size_t cols = static_cast<size_t>(fieldDefs_->Count());
  Renumber();
  // Rows already shaped for these columns stay as they are: growing a table
  // in steps then costs only the new rows.
  const size_t shaped = !values_.empty() && values_.front().size() == cols && !refTexts_.empty() &&
                                refTexts_.front().size() == static_cast<size_t>(refCount_)
                            ? std::min(values_.size(), static_cast<size_t>(rows))
                            : 0;
  values_.resize(static_cast<size_t>(rows));
  refTexts_.resize(static_cast<size_t>(rows));
  // New rows are copies of one row of typed blanks (a fill grows every
  // dataset by a hundred rows at once); rows of other columns keep their
  // cells.
  std::vector<VarType> blank;
  if (shaped < values_.size()) {
    blank.resize(cols);
    for (size_t c = 0; c < cols; ++c) blank[c].Type = fieldDefs_->GetFieldDef(static_cast<int>(c))->VarType;
  }
  for (size_t r = shaped; r < values_.size(); ++r) {
    auto& row = values_[r];
    if (row.empty()) {
      row = blank;
      continue;
    }
    row.resize(cols);
    for (size_t c = 0; c < cols; ++c)
      if (row[c].Type == TPDVarType::vtNone) row[c] = blank[c];
  }
  for (size_t r = shaped; r < refTexts_.size(); ++r) refTexts_[r].resize(static_cast<size_t>(refCount_));
  ResetView();
}

void TPDDataSet::SetRawRecCount(int32_t n) {
  if (gLoadingDataSets) {
    pendingCount_ = n;
    return;
  }
  if (n == rawCount_) return;
  ResizeTo(n);
}

void TPDDataSet::ResizeTables() { ResizeTo(rawCount_); }

void TPDDataSet::ResetView() {
  // An unsorted, unfiltered view only needs the positions of added rows.
  const size_t kept = viewIdentity_ ? std::min(view_.size(), static_cast<size_t>(rawCount_)) : 0;
  view_.resize(static_cast<size_t>(rawCount_));
  std::iota(view_.begin() + static_cast<std::ptrdiff_t>(kept), view_.end(), static_cast<int>(kept));
  viewIdentity_ = true;
  recCount_ = rawCount_;
}

void TPDDataSet::Open() {
  recNo_ = 0;
  recCount_ = std::min<int>(recCount_, rawCount_);
  if (refTextsReady_) return;
  for (int c = 0; c < fieldDefs_->Count(); ++c) {
    const TPDFieldDef* f = fieldDefs_->GetFieldDef(c);
    if (!f->IsReference()) continue;
    for (int r = 0; r < rawCount_; ++r) refTexts_[r][f->RefSlot] = f->ReferenceText(values_[r][c]);
  }
  refTextsReady_ = true;
}

int TPDDataSet::FieldIndex(std::string_view name) const {
  int i = fieldDefs_->IndexOfField(name);
  return i >= 0 ? i : fieldDefs_->IndexOfCaption(name);
}

void TPDDataSet::Next() {
  if (recNo_ < recCount_ - 1) ++recNo_;
}

void TPDDataSet::Append() {
  ResizeTo(rawCount_ + 1);
  recNo_ = recCount_ - 1;
}

const VarType& TPDDataSet::RawValue(int row, int field) const {
  return values_.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}

VarType TPDDataSet::GetValue(int field) const {
  if (field < 0 || field >= GetFieldCount() || recCount_ == 0 || recNo_ < 0 || recNo_ >= recCount_) return NullVar();
  return values_[view_[recNo_]][field];
}

void TPDDataSet::SetValue(int field, const VarType& value) {
  if (field < 0 || field >= GetFieldCount() || recCount_ == 0 || recNo_ < 0 || recNo_ >= recCount_) return;
  const int row = view_[recNo_];
  values_[row][field] = value;
  const TPDFieldDef* f = fieldDefs_->GetFieldDef(field);
  if (f->IsReference()) refTexts_[row][f->RefSlot] = f->ReferenceText(value);
}

VarType TPDDataSet::GetValueAt(int pos, int field) const {
  if (rawCount_ == 0) return VarFromStr("");
  if (pos < 0 || pos >= static_cast<int>(view_.size())) return VarFromStr(ErrorValueText);
  const int row = view_[pos];
  if (field == -2) return VarFromInt(row);
  if (field < 0 || field >= GetFieldCount() || row >= rawCount_) return VarFromStr(ErrorValueText);
  const TPDFieldDef* f = fieldDefs_->GetFieldDef(field);
  if (f->IsReference()) return VarFromStr(refTexts_[row][f->RefSlot]);
  return values_[row][field];
}

void TPDDataSet::SetValueAt(int pos, int field, const VarType& value) {
  if (pos < 0 || pos >= static_cast<int>(view_.size()) || field < 0 || field >= GetFieldCount()) return;
  const int row = view_[pos];
  if (row >= rawCount_) return;
  values_[row][field] = value;
  const TPDFieldDef* f = fieldDefs_->GetFieldDef(field);
  if (f->IsReference()) refTexts_[row][f->RefSlot] = VarToText(value);
}

VarType TPDDataSet::GetValueByName(std::string_view name) const {
  const int f = FieldIndex(name);
  return f < 0 ? NullVar() : GetValue(f);
}

void TPDDataSet::SetValueByName(std::string_view name, const VarType& value) {
  const int f = FieldIndex(name);
  if (f >= 0) SetValue(f, value);
}

std::string TPDDataSet::FormattedValue(int field, std::string_view formatName) const {
  if (field == -1) return ErrorValueText;
  return FormatVar(GetValueAt(recNo_, field), formatName);
}

void TPDDataSet::CopyRow(const TPDDataSet& source, int sourceRow, int targetRow) {
  values_[targetRow] = source.values_[sourceRow];
  refTexts_[targetRow] = source.refTexts_[sourceRow];
}

void TPDDataSet::AppendFrom(const TPDDataSet& source) {
  const int first = rawCount_;
  ResizeTo(CheckedAdd<int32_t>(rawCount_, source.rawCount_));
  for (int c = 0; c < source.GetFieldCount(); ++c) {
    const int target = FieldIndex(source.fieldDefs_->GetFieldDef(c)->FieldName());
    if (target < 0) continue;
    for (int r = 0; r < source.rawCount_; ++r) values_[first + r][target] = source.values_[r][c];
  }
}

std::optional<std::pair<int, std::string>> TPDDataSet::SplitRefPath(std::string_view path) const {
  std::string_view rest = path;
  size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // The dataset's own name may lead when a field and a path follow it.
  if (const size_t second = rest.find('.', dot + 1);
      second != std::string_view::npos && MatchesName(rest.substr(0, dot)) && FieldIndex(rest.substr(0, dot)) < 0) {
    rest = rest.substr(dot + 1);
    dot = rest.find('.');
  }
  const int field = FieldIndex(TrimText(rest.substr(0, dot)));
  if (field < 0 || !fieldDefs_->GetFieldDef(field)->IsReference()) return std::nullopt;
  std::string property = TrimText(rest.substr(dot + 1));
  if (property.empty()) return std::nullopt;
  return std::make_pair(field, std::move(property));
}

bool TPDDataSet::HasRefProperty(std::string_view path) const {
  const auto split = SplitRefPath(path);
  return split && RefPropertyExistsHook(fieldDefs_->GetFieldDef(split->first)->RefColNum, split->second);
}

std::string TPDDataSet::RefPropertyText(std::string_view path) const {
  const auto split = SplitRefPath(path);
  if (!split || recCount_ == 0) return ErrorValueText;
  const int64_t ident = VarToInt64(values_[static_cast<size_t>(view_[recNo_])][split->first]);
  return RefPropertyTextHook(fieldDefs_->GetFieldDef(split->first)->RefColNum, ident, split->second);
}

const TTypeInfo* TPDDataSet::RefPropertyType(std::string_view path) const {
  const auto split = SplitRefPath(path);
  return split ? RefPropertyTypeHook(fieldDefs_->GetFieldDef(split->first)->RefColNum, split->second) : nullptr;
}

std::optional<TPDCondition> TPDDataSet::ParseCondition(std::string_view text) const {
  const size_t at = text.find_first_of("<=>");
  if (at == std::string_view::npos) return std::nullopt;
  TPDCondition cond;
  cond.Field = FieldIndex(TrimText(text.substr(0, at)));
  const std::string_view two = text.substr(at, 2);
  size_t rest = at + 1;
  if (two == "<=" || two == "=<") {
    cond.Op = opLessEq;
    rest = at + 2;
  } else if (two == ">=" || two == "=>") {
    cond.Op = opGreaterEq;
    rest = at + 2;
  } else if (two == "<>") {
    cond.Op = opNotEqual;
    rest = at + 2;
  } else {
    cond.Op = text[at] == '<' ? opLess : text[at] == '=' ? opEqual : opGreater;
  }
  if (rest >= text.size()) {
    cond.Op = opEqual;
    cond.Constant = NullVar();
    return cond;
  }
  const TPDVarType type = cond.Field >= 0 ? fieldDefs_->GetFieldDef(cond.Field)->VarType : TPDVarType::vtString;
  cond.Constant = StrToVarOfType(TrimText(text.substr(rest)), type);
  return cond;
}

void TPDDataSet::ApplyFilter(const std::vector<std::string>& conditions, const TPDConditionEvaluator& evaluator,
                             std::string_view filterText) {
  ResetView();
  if (evaluator && std::any_of(conditions.begin(), conditions.end(), [](auto& c) { return !c.empty(); })) {
    std::vector<int> kept;
    for (int row = 0; row < rawCount_; ++row) {
      recNo_ = row;
      bool keep = true;
      for (const std::string& c : conditions)
        if (!c.empty() && !VarToBool(evaluator(*this, c))) {
          keep = false;
          break;
        }
      if (keep) kept.push_back(row);
    }
    view_ = std::move(kept);
    viewIdentity_ = false;
    recCount_ = static_cast<int>(view_.size());
  }
  size_t pos = 0;
  while (pos <= filterText.size()) {
    size_t semi = filterText.find(';', pos);
    std::string_view part =
        filterText.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
    pos = semi == std::string_view::npos ? filterText.size() + 1 : semi + 1;
    std::optional<TPDCondition> cond = ParseCondition(part);
    if (!cond || cond->Field < 0) continue;
    std::vector<int> kept;
    for (int p = 0; p < recCount_; ++p) {
      const int row = view_[p];
      if (VarToBool(OperateVar(GetValueAt(p, cond->Field), cond->Constant, cond->Op)) ||
          VarToBool(OperateVar(values_[row][cond->Field], cond->Constant, cond->Op)))
        kept.push_back(row);
    }
    view_ = std::move(kept);
    viewIdentity_ = false;
    recCount_ = static_cast<int>(view_.size());
  }
  recNo_ = 0;
}

void TPDDataSet::Sort(std::string_view keys, bool physical) {
  if (keys.empty() || keys == ";" || rawCount_ == 0 || GetFieldCount() == 0) return;
  struct Level {
    int Field;
    bool Desc;
  };
  std::vector<Level> levels;
  const std::string upper = UpperCase(keys);
  size_t pos = 0;
  while (pos <= upper.size() && static_cast<int>(levels.size()) < GetFieldCount()) {
    size_t semi = upper.find(';', pos);
    std::string key = upper.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
    pos = semi == std::string::npos ? upper.size() + 1 : semi + 1;
    const bool desc = key.find(" DESC") != std::string::npos;
    key = key.substr(0, key.find(' '));
    const int field = FieldIndex(key);
    if (field >= 0) levels.push_back({field, desc});
  }
  // Keys of every view position, computed once.
  const int n = recCount_;
  std::vector<std::vector<VarType>> keyValues(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p)
    for (const Level& l : levels) keyValues[p].push_back(GetValueAt(p, l.Field));
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  auto less = [](const VarType& a, const VarType& b) { return VarToBool(OperateVar(a, b, opLess)); };
  // The stored row breaks ties, so equal records keep their stored order.
  auto before = [&](int a, int b) {
    for (size_t i = 0; i < levels.size(); ++i) {
      const VarType& x = keyValues[a][i];
      const VarType& y = keyValues[b][i];
      if (levels[i].Desc ? less(y, x) : less(x, y)) return true;
      if (levels[i].Desc ? less(x, y) : less(y, x)) return false;
    }
    return view_[a] < view_[b];
  };
  // Records written in their order, as fills mostly are, stay where they are.
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<int> rows(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) rows[p] = view_[order[p]];
  if (!physical) {
    std::copy(rows.begin(), rows.end(), view_.begin());
    viewIdentity_ = false;
    return;
  }
  // Physical: the records move between the stored rows; the view stays.
  std::vector<std::vector<VarType>> values(static_cast<size_t>(n));
  std::vector<std::vector<std::string>> texts(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) {
    values[p] = values_[rows[p]];
    texts[p] = refTexts_[rows[p]];
  }
  for (int p = 0; p < n; ++p) {
    values_[view_[p]] = std::move(values[p]);
    refTexts_[view_[p]] = std::move(texts[p]);
  }
}

void TPDDataSet::Group(std::string_view groupFields) {
  std::vector<int> keys;
  size_t pos = 0;
  while (pos <= groupFields.size()) {
    size_t semi = groupFields.find(';', pos);
    std::string_view name =
        groupFields.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
    pos = semi == std::string_view::npos ? groupFields.size() + 1 : semi + 1;
    if (name.empty()) continue;
    const int f = FieldIndex(name);
    if (f >= 0) keys.push_back(f);
  }
  const std::string named = UpperCase(";" + TrimText(groupFields) + ";");
  std::vector<bool> summed(static_cast<size_t>(GetFieldCount()));
  for (int c = 0; c < GetFieldCount(); ++c) {
    const TPDFieldDef* f = fieldDefs_->GetFieldDef(c);
    summed[c] =
        named.find(UpperCase(";" + f->FieldName() + ";")) == std::string::npos && !f->IsReference() && f->Visible;
  }
  std::unordered_map<std::string, int> groups;
  int g = 0;
  for (int p = 0; p < recCount_; ++p) {
    const int row = view_[p];
    if (row < g) throw Exception(Format(Translate("Dataset \"%s\""), {name_}));
    std::string key;
    for (int f : keys) key += VarToText(values_[row][f]) + ";";
    auto it = groups.find(key);
    if (it == groups.end()) {
      if (row != g) CopyRow(*this, row, g);
      groups.emplace(std::move(key), g++);
      continue;
    }
    std::vector<VarType>& target = values_[it->second];
    for (int c = 0; c < GetFieldCount(); ++c) {
      if (!summed[c]) continue;
      VarType& sum = target[c];
      const VarType& add = values_[row][c];
      switch (sum.Type) {
        case TPDVarType::vtString:
        case TPDVarType::vtLongString: {
          const std::string text = VarToText(add);
          if (text != sum.Text) sum.Text += "," + text;
          break;
        }
        case TPDVarType::vtInteger:
          sum.Value = CheckedAdd<int64_t>(sum.Value, VarToInt64(add));
          break;
        case TPDVarType::vtFloat:
          sum = VarFromFloat(VarToFloat(sum) + VarToFloat(add));
          break;
        case TPDVarType::vtFrac:
          sum.Value = CheckedAdd<int64_t>(sum.Value, VarToFrac(add));
          break;
        default:
          break;
      }
    }
  }
  view_.resize(static_cast<size_t>(g));
  std::iota(view_.begin(), view_.end(), 0);
  viewIdentity_ = true;
  recCount_ = g;
  recNo_ = 0;
}

void TPDDataSet::AddIdentFields() {
  std::vector<std::pair<int, int>> added;  // reference column, new column
  const int count = GetFieldCount();
  for (int c = 0; c < count; ++c) {
    const TPDFieldDef* f = fieldDefs_->GetFieldDef(c);
    if (!f->IsReference()) continue;
    const std::string name = f->FieldName() + "_Ident";
    fieldDefs_->AddField(TPDVarType::vtString, name, name);
    added.emplace_back(c, GetFieldCount() - 1);
  }
  if (added.empty()) return;
  ResizeTables();
  for (int r = 0; r < rawCount_; ++r)
    for (auto [ref, col] : added) {
      const int32_t refCol = fieldDefs_->GetFieldDef(ref)->RefColNum;
      values_[r][col] = VarFromStr(Format("%d=%d", {refCol, static_cast<long long>(VarToInt64(values_[r][ref]))}));
    }
}

void TPDDataSet::Assign(TPersistent* source) {
  auto* s = ObjectAs<TPDDataSet>(source);
  if (!s) return TPersistent::Assign(source);
  name_ = s->name_;
  systemName_ = s->systemName_;
  RefColNum = s->RefColNum;
  Caption = s->Caption;
  AliasInfo = s->AliasInfo;
  fieldDefs_->Assign(s->fieldDefs_.get());
  values_.clear();
  refTexts_.clear();
  rawCount_ = -1;
  ResizeTo(s->rawCount_);
  for (int r = 0; r < rawCount_; ++r) CopyRow(*s, r, r);
  refTextsReady_ = s->refTextsReady_;
}

void TPDDataSet::AssignView(const TPDDataSet& source) {
  name_ = source.name_;
  systemName_ = source.systemName_;
  RefColNum = source.RefColNum;
  Caption = source.Caption;
  AliasInfo = source.AliasInfo;
  fieldDefs_->Assign(source.fieldDefs_.get());
  values_.clear();
  refTexts_.clear();
  rawCount_ = -1;
  ResizeTo(source.recCount_);
  for (int p = 0; p < rawCount_; ++p) CopyRow(source, source.view_[p], p);
  refTextsReady_ = source.refTextsReady_;
}

bool TPDDataSet::MatchesName(std::string_view name) const {
  const std::string system = SystemName();
  if (SameText(name, system) || SameText(name, Caption)) return true;
  if (IsVirtual() && name.find('[') != std::string_view::npos) return true;
  return SameText(name, Translate(Caption)) || SameText(name, Translate(system));
}

void TPDDataSet::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty("Data", MethodOf<&TPDDataSet::ReadDataProc>(this),
                             MethodOf<&TPDDataSet::WriteDataProc>(this), true);
}

void TPDDataSet::WriteData(TStream& stream) {
  for (int r = 0; r < rawCount_; ++r)
    for (const VarType& v : values_[r]) WriteVar(stream, v);
  if (StreamVersion != 2) return;
  const uint8_t ready = refTextsReady_ ? 1 : 0;
  stream.WriteBuffer(&ready, 1);
  if (!ready) return;
  for (int r = 0; r < rawCount_; ++r)
    for (const std::string& t : refTexts_[r]) WriteVar(stream, VarFromStr(t));
}

void TPDDataSet::ReadData(TStream& stream) {
  // A refused count stays pending, so the data source refuses the load.
  int32_t rows = pendingCount_.value_or(rawCount_);
  const int64_t cols = GetFieldCount();
  const int64_t remaining = stream.Size() - stream.Position();
  if (rows < 0 || (cols > 0 && rows * cols > remaining) || (cols == 0 && rows > kMaxRowsWithoutCells))
    throw EReadError("Dataset \"" + name_ + "\": " + std::to_string(rows) + " records do not fit its data");
  pendingCount_.reset();
  values_.clear();
  refTexts_.clear();
  rawCount_ = -1;
  ResizeTo(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) values_[r][c] = ReadVar(stream);
  refTextsReady_ = false;
  if (StreamVersion != 2 || stream.Position() >= stream.Size()) return;
  uint8_t ready = 0;
  stream.ReadBuffer(&ready, 1);
  if (!ready) return;
  for (int r = 0; r < rows; ++r)
    for (int t = 0; t < refCount_; ++t) refTexts_[r][t] = VarToText(ReadVar(stream));
  refTextsReady_ = true;
}

// --- virtual datasets

TPDVDataSet::TPDVDataSet() { MadeByLayout = true; }

TPDVDataSet::TPDVDataSet(const std::string& name) : TPDVDataSet() {
  SetName(name);
  int32_t count = 1;
  const size_t open = name.find('[');
  if (open != std::string::npos && name.size() > open + 1)
    count = StrToIntDef(name.substr(open + 1, name.size() - open - 2), 1);
  SetRawRecCount(count);
}

void TPDVDataSet::ApplyFilter(const std::vector<std::string>&, const TPDConditionEvaluator&, std::string_view) {
  ResetView();
}

// --- data sources

TPDCont::~TPDCont() { delete dataSet_; }

std::string TPDCont::GetObjClass() const { return dataSet_ && dataSet_->IsVirtual() ? "TPDVDataSet" : "TPDDataSet"; }

void TPDCont::SetObjClass(const std::string& name) {
  delete std::exchange(dataSet_, nullptr);
  TClass cls = GetClass(name);
  // Only dataset classes: a stored name never makes any other object.
  if (!cls || !cls->InheritsFrom(TPDDataSet::StaticClass())) cls = TPDDataSet::StaticClass();
  std::unique_ptr<TObject> obj = cls->Create();
  dataSet_ = static_cast<TPDDataSet*>(obj.release());
}

void TPDCont::PutDataSet(TPDDataSet* dataSet) { delete std::exchange(dataSet_, dataSet); }

TPDDataSet* TPDCont::TakeDataSet() { return std::exchange(dataSet_, nullptr); }

TPDDataSets::TPDDataSets() : TCollection(TPDCont::StaticClass()) {}

TDataSetLinks::TDataSetLinks() : TCollection(TDataSetLink::StaticClass()) {}

TDataSetLink* TDataSetLinks::AddLink(const TMasterTable& masterTable, const TMasterField& masterField,
                                     const TChildTable& childTable, const TChildField& childField) {
  auto* l = static_cast<TDataSetLink*>(Add());
  l->MasterTable = masterTable.Value;
  l->MasterField = masterField.Value;
  l->ChildTable = childTable.Value;
  l->ChildField = childField.Value;
  return l;
}

TDataSetLink* TDataSetLinks::FindLink(std::string_view first, std::string_view second) const {
  for (int i = 0; i < Count(); ++i) {
    TDataSetLink* l = Link(i);
    if ((SameText(l->MasterTable, first) && SameText(l->ChildTable, second)) ||
        (SameText(l->MasterTable, second) && SameText(l->ChildTable, first)))
      return l;
  }
  return nullptr;
}

void TDataSetLinks::RemoveInvalid(const TPDDataSource& source) {
  for (int i = Count() - 1; i >= 0; --i) {
    TDataSetLink* l = Link(i);
    if (!source.DataSetByName(l->MasterTable) || !source.DataSetByName(l->ChildTable)) Delete(i);
  }
}

TPDDataSource::TPDDataSource(TComponent* owner)
    : TComponent(owner), links_(std::make_unique<TDataSetLinks>()), dataSets_(std::make_unique<TPDDataSets>()) {}

TPDDataSource::~TPDDataSource() { Unprepare(); }

TPDDataSet* TPDDataSource::AddDataSet(TPDDataSet* dataSet) {
  static_cast<TPDCont*>(dataSets_->Add())->PutDataSet(dataSet);
  return dataSet;
}

TPDDataSet* TPDDataSource::GetDataSet(int index) const {
  return static_cast<TPDCont*>(dataSets_->Items(index))->GetDataSet();
}

int TPDDataSource::IndexOfDataSet(const TPDDataSet* dataSet) const {
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (GetDataSet(i) == dataSet) return i;
  return -1;
}

int TPDDataSource::IndexOfDataSetName(std::string_view name) const {
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (const TPDDataSet* d = GetDataSet(i); d && d->MatchesName(name)) return i;
  return -1;
}

TPDDataSet* TPDDataSource::FindDataSet(std::string_view name, bool raise) const {
  const int i = IndexOfDataSetName(name);
  if (i >= 0) return GetDataSet(i);
  if (raise) throw Exception(Format(Translate("Unknown dataset \"%s\""), {std::string(name)}));
  return nullptr;
}

void TPDDataSource::RemoveDataSet(int index) { dataSets_->Delete(index); }

void TPDDataSource::Prepare() {
  if (prepared_) return;
  if (!DefinitionFile.empty()) LoadFromFile(DefinitionFile);
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (TPDDataSet* d = GetDataSet(i)) d->Open();
  prepared_ = true;
}

void TPDDataSource::Unprepare() {
  if (!prepared_) return;
  prepared_ = false;
  dataSets_->Clear();
}

void TPDDataSource::SaveToStream(TStream& stream, int32_t version) {
  StreamVersion = version;
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (TPDDataSet* d = GetDataSet(i)) d->StreamVersion = version;
  TStringStream body;
  WriteComponentToStream(this, body, nullptr);
  const std::string& bytes = body.DataString();
  std::string header("\xFF\x0A\x00", 3);
  header += ClassName();
  header += '\0';
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const char tail[6] = {0x30, 0x10, char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
  header.append(tail, 6);
  stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TPDDataSource::LoadFromStream(TStream& stream, int32_t version) {
  StreamVersion = version;
  dataSets_->Clear();
  const int form = DetectComponentStreamFormat(stream);
  if (form != kComponentStreamBinary && form != kComponentStreamText) throw EReadError("Not a stored data source");
  ++gLoadingDataSets;
  ScopeExit leave([&] { --gLoadingDataSets; });
  if (form == kComponentStreamText) {
    TStringStream binary(ComponentTextToBinary(ReadRestOfStream(stream)));
    ReadComponentFromStream(binary, this, false, nullptr);
  } else {
    ReadComponentFromStream(stream, this, false, nullptr);
  }
  for (int i = 0; i < GetDataSetCount(); ++i) {
    TPDDataSet* d = GetDataSet(i);
    if (!d) throw Exception("Error loading datasets: no dataset " + std::to_string(i));
    d->StreamVersion = version;
    if (d->pendingCount_) {
      // A dataset stored without its cells: typed empty rows, within bounds.
      const int32_t rows = *d->pendingCount_;
      d->pendingCount_.reset();
      if (rows < 0 || rows > kMaxRowsWithoutCells) throw EReadError("Dataset \"" + d->Name() + "\": bad record count");
      d->ResizeTo(rows);
    }
    d->SetSystemName(d->Name());
  }
}

void TPDDataSource::LoadFromFile(const std::string& fileName) {
  DefinitionFile = fileName;
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file, 1);
}

std::string TPDDataSource::SaveToString(int32_t version) {
  TStringStream s;
  SaveToStream(s, version);
  return s.DataString();
}

void TPDDataSource::LoadFromString(const std::string& text, int32_t version) {
  Unprepare();
  if (text.empty()) return;
  TStringStream s(text);
  LoadFromStream(s, version);
}

// --- class records

VQ_BEGIN_CLASS(TPDFieldDef)
VQ_PROP(FieldName, &Self::FieldName, &Self::SetFieldName);
VQ_PROP(VarType, &Self::VarType, &Self::VarType);
VQ_PROP(Caption, &Self::Caption, &Self::Caption).Stored<&Self::CaptionStored>();
VQ_PROP(RefColNum, &Self::RefColNum, &Self::RefColNum).Default(0);
VQ_PROP(LinkTable, &Self::LinkTable, &Self::LinkTable).Default(0);
VQ_PROP(Visible, &Self::Visible, &Self::Visible).Default(true);
VQ_PROP(AliasInfo, &Self::AliasInfo, &Self::AliasInfo).Stored<&Self::AliasInfoStored>();
VQ_PROP(Desc, &Self::Desc, &Self::Desc);
VQ_PROP(UserName, &Self::RawUserName, &Self::SetUserName);
VQ_PROP(Expression, &Self::Expression, &Self::Expression);
VQ_IMPLEMENTS(IPDFieldDef);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDFieldDefs)
VQ_IMPLEMENTS(IPDFieldDefs);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDDataSet)
VQ_PROP(Name, &Self::Name, &Self::SetName);
VQ_PROP(Caption, &Self::Caption, &Self::Caption).Stored<&Self::CaptionStored>();
VQ_PROP(RefColNum, &Self::RefColNum, &Self::RefColNum).Default(0);
VQ_PROP(FieldDefs, &Self::FieldDefs, nullptr);
VQ_PROP(RawRecCount, &Self::RawRecCount, &Self::SetRawRecCount).NoDefault();
VQ_PROP(AliasInfo, &Self::AliasInfo, &Self::AliasInfo).NoDefault();
VQ_PROP(StreamVersion, &Self::StreamVersion, &Self::StreamVersion).NoDefault();
VQ_PROP(OneRowDataset, &Self::OneRowDataset, &Self::OneRowDataset).NoDefault();
VQ_IMPLEMENTS(IPDDataSet);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDVDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDCont)
VQ_PROP(ObjClass, &Self::GetObjClass, &Self::SetObjClass);
VQ_PROP(DataSet, &Self::GetDataSet, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDDataSets)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDataSetLink)
VQ_PROP(MasterTable, &Self::MasterTable, &Self::MasterTable);
VQ_PROP(ChildTable, &Self::ChildTable, &Self::ChildTable);
VQ_PROP(MasterField, &Self::MasterField, &Self::MasterField);
VQ_PROP(ChildField, &Self::ChildField, &Self::ChildField);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDataSetLinks)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDDataSource)
VQ_PROP(Links, &Self::Links, nullptr);
VQ_PROP(DataSets, &Self::DataSets, nullptr);
VQ_PROP(StreamVersion, &Self::StreamVersion, &Self::StreamVersion).NoDefault();
VQ_IMPLEMENTS(IPDDataSource);
VQ_IMPLEMENTS(IPDObjectHolder);
VQ_END_CLASS

void RegisterPDDataClasses() {
  RegisterClasses({TPDDataSet::StaticClass(), TPDVDataSet::StaticClass(), TPDDataSource::StaticClass()});
}

}  // namespace vq
