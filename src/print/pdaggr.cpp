#include "print/pdaggr.h"

#include "core/text/localize.h"
#include "rtl/checkedint.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The engine's function table, searched from the last entry to the first.
constexpr std::string_view kFunctions[] = {"", "SUM", "COUNT", "SUM", "SUMIF", "COUNTIF", "SUMIF"};

std::pair<std::string, std::string> SplitDataSet(std::string_view ref) {
  const size_t dot = ref.find('.');
  if (dot == std::string_view::npos) return {{}, Trim(ref)};
  return {Trim(ref.substr(0, dot)), Trim(ref.substr(dot + 1))};
}

// A field of dataSet, or "dataset.field" of the report's data source.
bool IsFieldReference(const TPDReport& report, std::string_view ref, const TPDDataSet* dataSet) {
  auto [dsName, field] = SplitDataSet(ref);
  if (dsName.empty()) return dataSet && dataSet->FieldIndex(field) >= 0;
  const TPDDataSet* named = dataSet && dataSet->MatchesName(dsName)
                                ? dataSet
                                : (report.DataSource() ? report.DataSource()->DataSetByName(dsName) : nullptr);
  return named && named->FieldIndex(field) >= 0;
}

const TPDDataSet* DataSetOf(const TPDReport& report, std::string_view ref, const TPDDataSet* dataSet) {
  auto [dsName, field] = SplitDataSet(ref);
  if (dsName.empty()) return dataSet;
  return report.DataSource() ? report.DataSource()->DataSetByName(dsName) : nullptr;
}

bool IsConditional(TAggrKind k) {
  return k == TAggrKind::SumIf || k == TAggrKind::CountIf || k == TAggrKind::SumPairsIf;
}
bool IsPlainSum(TAggrKind k) { return k == TAggrKind::Sum || k == TAggrKind::SumIf; }
bool IsCount(TAggrKind k) { return k == TAggrKind::Count || k == TAggrKind::CountIf; }
bool IsPair(TAggrKind k) { return k == TAggrKind::SumPairs || k == TAggrKind::SumPairsIf; }

std::vector<std::string> Names(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t semi = text.find(';', pos);
    std::string part(text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
    if (!part.empty()) out.push_back(part);
    pos = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
  }
  return out;
}

}  // namespace

std::optional<TAggrCall> ParseAggregate(const TPDReport& report, std::string_view text, const TPDDataSet* dataSet) {
  const size_t open = text.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = text.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  std::string name = Trim(text.substr(0, open));
  if (size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
  int index = -1;
  for (int i = static_cast<int>(std::size(kFunctions)) - 1; i > 0; --i)
    if (SameText(name, kFunctions[i]) || SameText(name, Translate(kFunctions[i]))) {
      index = i;
      break;
    }
  if (index < 0) return std::nullopt;
  const std::string_view fn = kFunctions[index];
  TAggrCall call;
  std::string arg = Trim(text.substr(open + 1, close - open - 1));
  const bool conditional = fn == "SUMIF" || fn == "COUNTIF";
  if (conditional) {
    const size_t semi = arg.find(';');
    if (semi == std::string::npos) return std::nullopt;
    call.ConditionText = arg.substr(semi + 1);
    arg = Trim(std::string_view(arg).substr(0, semi));
    const TPDDataSet* condSet = DataSetOf(report, arg.substr(0, arg.find(',')), dataSet);
    if (!condSet) return std::nullopt;
    auto cond = condSet->ParseCondition(call.ConditionText);
    if (!cond || cond->Field < 0) return std::nullopt;
  }
  call.Kind = fn == "COUNT"     ? TAggrKind::Count
              : fn == "COUNTIF" ? TAggrKind::CountIf
              : conditional     ? TAggrKind::SumIf
                                : TAggrKind::Sum;
  if ((fn == "SUM" || fn == "SUMIF") && arg.find(',') != std::string::npos) {
    const size_t comma = arg.find(',');
    const std::string a = Trim(std::string_view(arg).substr(0, comma));
    const std::string b = Trim(std::string_view(arg).substr(comma + 1));
    const std::string aSet =
        SplitDataSet(a).first.empty() ? (dataSet ? dataSet->Name() : std::string()) : SplitDataSet(a).first;
    if (!SplitDataSet(b).first.empty() && !SameText(SplitDataSet(b).first, aSet)) return std::nullopt;
    if (!IsFieldReference(report, a, dataSet) || !IsFieldReference(report, b, dataSet)) return std::nullopt;
    call.Kind = conditional ? TAggrKind::SumPairsIf : TAggrKind::SumPairs;
    call.Argument = a;
    call.Second = b;
    return call;
  }
  if (arg != "*" && !IsFieldReference(report, arg, dataSet) &&
      !IsExpression(report, arg, const_cast<TPDDataSet*>(dataSet)))
    return std::nullopt;
  call.Argument = arg;
  return call;
}

TAggr::TAggr(TPDBand& band, std::string text, const TAggrCall& call, TSectionCode section)
    : band_(band), text_(std::move(text)), call_(call), section_(section) {
  if (const TPDReport* report = band_.Report(); report && call_.Argument != "*")
    expression_ = !IsFieldReference(*report, call_.Argument, band_.GetDataSet()) &&
                  IsExpression(*report, call_.Argument, band_.GetDataSet());
  if (IsConditional(call_.Kind)) {
    const TPDReport* report = band_.Report();
    if (const TPDDataSet* ds = report ? DataSetOf(*report, call_.Argument, band_.GetDataSet()) : nullptr) {
      condition_ = ds->ParseCondition(call_.ConditionText);
      if (condition_ && condition_->Field < 0) condition_.reset();
    }
  }
}

bool TAggr::Satisfies(const TPDDataSet&, const VarType& v) const {
  return !condition_ || VarToBool(OperateVar(v, condition_->Constant, condition_->Op));
}

std::string TAggr::Key(const TPDDataSet& ds, int row, bool withParts, const std::string& counted, int condField) const {
  std::vector<std::string> fields = Names(band_.LinkKeyFields);
  if (section_ == TSectionCode::Body && !IsPlainSum(call_.Kind))
    for (std::string& g : Names(band_.GroupFields)) fields.push_back(std::move(g));
  std::string key;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) key += ';';
    const int f = ds.FieldIndex(fields[i]);
    if (f >= 0) key += VarToText(ds.RawValue(row, f));
  }
  if (withParts) {
    if (!IsPlainSum(call_.Kind)) key += ";\n" + counted;
    if (IsConditional(call_.Kind) && condField >= 0) key += ";\r" + VarToText(ds.RawValue(row, condField));
  }
  while (!key.empty() && key.back() == ';') key.pop_back();
  if (withParts || !key.empty()) key += ';';
  return key;
}

bool TAggr::Compute() {
  TPDReport* report = band_.Report();
  TPDDataSource* source = report ? report->DataSource() : nullptr;
  if (call_.Argument == "*") {
    TPDDataSet* ds = band_.GetDataSet();
    if (!ds) {
      value_ = IntZeroVar();
    } else if (band_.GroupFields.empty()) {
      value_ = VarFromInt(ds->GetRecCount());
    } else {
      // The size of the current record's group in the ungrouped data.
      const TPDDataSet* all = source ? source->DataSetByName(band_.DataSetName()) : nullptr;
      int64_t n = 0;
      if (all && ds->GetRecCount() > 0) {
        const int row = ds->ViewRow(ds->RecNo());
        const std::vector<std::string> groups = Names(band_.GroupFields);
        for (int r = 0; r < all->RawRecCount(); ++r) {
          bool same = true;
          for (const std::string& g : groups) {
            const int fa = all->FieldIndex(g), fd = ds->FieldIndex(g);
            if (fa >= 0 && fd >= 0 && VarToText(all->RawValue(r, fa)) != VarToText(ds->RawValue(row, fd))) same = false;
          }
          n += same;
        }
      }
      value_ = VarFromInt(n);
    }
    return true;
  }
  // An expression reads its dataset from its first operand.
  const std::string firstOperand =
      expression_ ? call_.Argument.substr(0, call_.Argument.find_first_of("*+-/")) : call_.Argument;
  // Named references, not a structured binding: the group test's lambda below
  // uses the field, and clang 14 cannot capture a binding.
  auto split = SplitDataSet(firstOperand);
  std::string& dsPart = split.first;
  const std::string& fieldPart = split.second;
  if (IsNumberText(Trim(firstOperand))) dsPart.clear();
  const std::string dsName = dsPart.empty() ? band_.DataSetName() : dsPart;
  if (dsName.find('[') != std::string::npos || !source) return true;
  TPDDataSet* found = source->DataSetByName(dsName);
  if (!found) return true;
  const int f1 = expression_ ? -1 : found->FieldIndex(fieldPart);
  if (f1 < 0 && !expression_) return true;
  int f2 = -1;
  if (IsPair(call_.Kind)) {
    f2 = found->FieldIndex(SplitDataSet(call_.Second).second);
    if (f2 < 0) return false;
  }
  const TPDVarType resultType =
      f2 >= 0 || f1 >= 0 ? found->FieldDefs()->GetFieldDef(f2 >= 0 ? f2 : f1)->VarType : TPDVarType::vtFrac;
  const int condField = condition_ ? condition_->Field : -1;
  if (!collected_) {
    collected_ = true;
    TPDDataSet working;
    working.Assign(found);
    working.ApplyFilter({}, nullptr, band_.FilterConditions(working, false));
    for (int p = 0; p < working.GetRecCount(); ++p) {
      const int row = working.ViewRow(p);
      working.SetRecNo(p);
      const VarType argument =
          expression_ ? EvaluateExpression(*report, call_.Argument, &working) : working.RawValue(row, f1);
      int64_t& partial = partials_[Key(working, row, true, VarToText(argument), condField)];
      if (condField >= 0 && !Satisfies(working, working.RawValue(row, condField))) continue;
      if (IsPlainSum(call_.Kind))
        partial = CheckedAdd<int64_t>(partial, VarToFrac(argument));
      else if (IsPair(call_.Kind))
        partial = VarToFrac(working.RawValue(row, f2));
      else
        partial = CheckedAdd<int64_t>(partial, FracOne);
    }
  }
  TPDDataSet* bandSet = band_.GetDataSet();
  TPDDataSet* target = bandSet && bandSet->MatchesName(dsName) ? bandSet : found;
  std::string current;
  if (target->GetRecCount() > 0) current = Key(*target, target->ViewRow(target->RecNo()), false, {}, condField);
  const bool countOfGroupField = IsCount(call_.Kind) && [&] {
    for (const std::string& g : Names(band_.GroupFields))
      if (SameText(g, fieldPart)) return true;
    return false;
  }();
  std::string countedValue;
  if (countOfGroupField && target->GetRecCount() > 0) {
    const int f = target->FieldIndex(fieldPart);
    if (f >= 0) countedValue = VarToText(target->RawValue(target->ViewRow(target->RecNo()), f)) + ";";
  }
  int64_t count = 0, sum = 0;
  for (auto it = partials_.lower_bound(current); it != partials_.end() && it->first.starts_with(current); ++it) {
    const std::string& key = it->first;
    const size_t cr = key.find('\r');
    if (IsConditional(call_.Kind) && condition_) {
      std::string condValue = cr == std::string::npos ? std::string() : key.substr(cr + 1);
      if (!condValue.empty() && condValue.back() == ';') condValue.pop_back();
      const TPDVarType t = target->FieldDefs()->GetFieldDef(condField)->VarType;
      if (!Satisfies(*target, StrToVarOfType(condValue, t))) continue;
    }
    if (countOfGroupField) {
      const size_t lf = key.find('\n');
      const std::string counted =
          lf == std::string::npos ? std::string() : key.substr(lf + 1, cr == std::string::npos ? cr : cr - lf - 1);
      if (counted != countedValue) continue;
    }
    if (IsPlainSum(call_.Kind) && !current.empty() && key.substr(0, cr) != current) continue;
    ++count;
    sum = CheckedAdd<int64_t>(sum, it->second);
  }
  if (IsCount(call_.Kind))
    value_ = VarFromInt(count);
  else if (resultType == TPDVarType::vtInteger)
    value_ = VarFromInt(sum / FracOne);
  else
    value_ = VarFromFrac(sum);
  return true;
}

}  // namespace vq
