#include "olap/cube/sqlcubes.h"

#include <algorithm>
#include <set>

#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "olap/cube/sqlfilters.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/sqlsupp.h"
#include "refs/items/refregistry.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int kMaxResolutionPasses = 100;
constexpr int32_t kMSSQLDialectIdent = 1;
constexpr std::string_view kCategoryPathColumn = ".SIFR AS \"PROPCATEGPATHIDENT\"";

// Every occurrence of what, found without regard to case, replaced by with.
std::string ReplaceEveryText(const std::string& text, const std::string& what, const std::string& with) {
  const std::string upperText = UpperCase(text), upperWhat = UpperCase(what);
  std::string out;
  size_t from = 0;
  for (size_t at = upperText.find(upperWhat); at != std::string::npos; at = upperText.find(upperWhat, from)) {
    out.append(text, from, at - from).append(with);
    from = at + what.size();
  }
  return out.append(text, from);
}

// A one-argument name format ("%s" or "\"%s\"") applied to a name.
std::string ApplyNameFormat(const std::string& format, const std::string& name) {
  return ReplaceEveryText(format, "%s", name);
}

std::string JoinParts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

bool IsFormulaIdentChar(char c, bool first) {
  const auto u = uint8_t(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || (!first && u >= '0' && u <= '9');
}

// Splits a line into identifiers and the characters between them.
template <class F>
void ScanFormula(const std::string& line, F&& each) {
  const std::string text = line + " ";
  size_t i = 0;
  while (i < text.size()) {
    if (IsFormulaIdentChar(text[i], true)) {
      size_t end = i + 1;
      while (end < text.size() && IsFormulaIdentChar(text[end], false)) ++end;
      each(text.substr(i, end - i), true);
      i = end;
    } else {
      if (i + 1 < text.size()) each(std::string(1, text[i]), false);
      ++i;
    }
  }
}

TBaseDialect* DialectOfConfig(TExtBaseConfig* config) {
  std::set<const TExtBaseConfig*> seen;
  int32_t ident = 0;
  for (TExtBaseConfig* c = config; c && seen.insert(c).second && ident == 0; c = c->GetBaseConf())
    ident = c->FBaseDialect.Value();
  TReferentItem* item = FindItemByRefNo(kBaseDialectsRefNo, ident, false);
  auto* dialect = ObjectAs<TBaseDialect>(item);
  if (dialect == nullptr) AssertFailed("TSQLOLAPQueryGenerator: no base dialect item", __FILE__, __LINE__);
  return dialect;
}

// A rank orders the grouped rows, so it orders by the source fact as the
// statement selects it (aggregated); a bare column is not valid there.
std::string RankKey(const TSQLQueryFieldList& list, const std::string& sourceName) {
  const TSQLQueryFieldInfoCommon* source = list.FindByName(sourceName);
  return source ? source->OutputExpression : sourceName;
}

bool IsMSSQL(const TVQ7dbSQL* driver) {
  return driver->BaseDialect && driver->BaseDialect->GetIdent() == kMSSQLDialectIdent;
}

}  // namespace

std::vector<std::string> FormulaIdentifiers(const std::string& line) {
  std::vector<std::string> names;
  ScanFormula(line, [&](const std::string& part, bool ident) {
    if (ident) names.push_back(part);
  });
  return names;
}

// ---- field infos

TSQLQueryFieldInfoCommon::TSQLQueryFieldInfoCommon(TSQLOLAPQueryGenerator* generator, uint16_t flags)
    : Generator(generator), Driver(nullptr), Flags(flags) {
  if (generator == nullptr)
    AssertFailed("TSQLQueryFieldInfoCommon.createWith: illegal SQLOLAPQueryGenerator value", __FILE__, __LINE__);
  Driver = generator->Driver;
}

void TSQLQueryFieldInfoCommon::ComputeOutput() {
  OutputExpression = RawExpression;
  if (!Has(qfAggregated)) return;
  switch (Aggregate) {
    case faSUM:
      OutputExpression = "SUM(" + RawExpression + ")";
      break;
    case faMIN:
      OutputExpression = "MIN(" + RawExpression + ")";
      break;
    case faMAX:
      OutputExpression = "MAX(" + RawExpression + ")";
      break;
    default:
      break;
  }
}

TSQLQueryFieldInfoFlatSource::TSQLQueryFieldInfoFlatSource(TSQLOLAPQueryGenerator* generator, uint16_t flags,
                                                           TFieldInfo* info)
    : TSQLQueryFieldInfoCommon(generator, uint16_t(flags | qfSelected)), Info(info) {
  const Tvq7OlapCubeField* field = info->Field;
  if (field->FAxis == daFact && (!field->IsCalculated() || field->FFactSrcFact == 0 || field->FFactModifier == famNONE))
    Aggregate = field->FFactAggrID;
}

void TSQLQueryFieldInfoFlatSource::Init() {
  const Tvq7OlapCubeField* field = Info->Field;
  if (Info->Kind == fikLinked && field->FAxis == daFact) {
    Flags |= qfWaiting;
    std::set<std::string> used;
    for (int i = 0; i < field->GetFactFormula()->Count(); ++i)
      for (const std::string& name : FormulaIdentifiers((*field->GetFactFormula())[i]))
        if (name != "MAX") used.insert(name);
    UsedNames.assign(used.begin(), used.end());
  }
  BeforeExpression();
  BuildExpression();
  BuildAlias();
  BuildConditions();
  if (Has(qfSelected) && (field->FAxis == daVertDim || field->FAxis == daHorDim || field->FAxis == daOutDim)) {
    if (Has(qfOrderOption)) Flags |= qfOrdered;
    if (Has(qfGroupOption)) Flags |= qfGrouped;
  }
}

void TSQLQueryFieldInfoFlatSource::BuildExpression() {
  const Tvq7OlapCubeField* field = Info->Field;
  if (Has(qfWaiting)) {
    RawExpression = OutputExpression = "'Calculated'";
  } else if (field->FDimModifier != dm_none) {
    const std::string column = ApplyNameFormat(ColumnNameFormat(), field->GetDataAlias());
    RawExpression = OutputExpression = ReplaceEveryText(Driver->GetDimFormat(int(field->FDimModifier)), "%s", column);
  } else {
    RawExpression = OutputExpression = ApplyNameFormat(ColumnNameFormat(), Info->Alias);
  }
}

void TSQLQueryFieldInfoFlatSource::BuildAlias() {
  const tdDimModifier modifier = Info->Field->FDimModifier;
  Alias =
      modifier != dm_none && modifier != dm_time_split ? Info->Name + "_" + std::to_string(int(modifier)) : Info->Alias;
}

bool TSQLQueryFieldInfoFlatSource::IsWanted(const std::vector<std::string>& names) const {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, Info->Alias); });
}

bool TSQLQueryFieldInfoFlatSource::Resolve(TSQLQueryFieldList& list) {
  const Tvq7OlapCubeField* field = Info->Field;
  if (!(field->IsCalculated() && field->FAxis == daFact)) return true;
  if (field->FCalculationType == fcmDivision) return ResolveDivision(list);
  if (field->GetFactFormula()->Count() == 0) return ResolveAggregate(list);
  return ResolveFormula(list);
}

bool TSQLQueryFieldInfoFlatSource::ResolveAggregate(TSQLQueryFieldList& list) {
  const Tvq7OlapCubeField* field = Info->Field;
  const Tvq7OlapCubeField* source =
      field->GetFieldsOwner() ? field->GetFieldsOwner()->FindByIdent(field->FFactSrcFact) : nullptr;
  if (source) {
    const std::string s = source->GetSysFieldName().Value();
    auto partition = [&] {
      std::vector<std::string> grouped;
      for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Get(i)->Has(qfGrouped)) grouped.push_back(list.Get(i)->OutputExpression);
      if (grouped.size() < 2) return std::string();
      grouped.pop_back();
      return "PARTITION BY " + JoinParts(grouped, ", ");
    };
    switch (field->FFactModifier) {
      case famCOUNT:
        RawExpression = "Count(" + s + ")";
        break;
      case famMIN:
        RawExpression = "MIN(" + s + ")";
        break;
      case famMAX:
        RawExpression = "MAX(" + s + ")";
        break;
      case famAVG:
        RawExpression = "AVG(" + s + ")";
        break;
      case famVAR:
        RawExpression = "VAR(" + s + ")";
        break;
      case famSTDDEV:
        RawExpression = "STDDEV(" + s + ")";
        break;
      case famVARP:
        RawExpression = "VARP(" + s + ")";
        break;
      case famSTDDEVP:
        RawExpression = "STDDEVP(" + s + ")";
        break;
      case famRANKUP:
      case famRANKDOWN:
        rankKey_ = RankKey(list, s);
        RawExpression = RankExpression(partition());
        break;
      case famAVEDEV:
        throw Exception("AVEDEV aggregate is not supported");
      case famRMS:
        throw Exception("RMS aggregate is not supported");
      default:
        break;
    }
  }
  Flags &= uint16_t(~qfWaiting);
  return true;
}

std::string TSQLQueryFieldInfoFlatSource::RankExpression(const std::string& partition) const {
  return Format(
      Info->Field->FFactModifier == famRANKDOWN ? "RANK() OVER(%s order by %S DESC)" : "RANK() OVER(%s order by %S)",
      {partition, rankKey_});
}

void TSQLQueryFieldInfoFlatSource::PartitionRank(const std::string& partition) {
  if (rankKey_.empty()) return;
  RawExpression = RankExpression(partition);
  ComputeOutput();
}

bool TSQLQueryFieldInfoFlatSource::ResolveDivision(TSQLQueryFieldList& list) {
  const Tvq7OlapCubeField* field = Info->Field;
  Tvq7OlapCubeFields* fields = field->GetFieldsOwner();
  const Tvq7OlapCubeField* numerator =
      fields && field->FFactNumerator > 0 ? fields->FindByIdent(field->FFactNumerator) : nullptr;
  const Tvq7OlapCubeField* denominator =
      fields && field->FFactDenominator > 0 ? fields->FindByIdent(field->FFactDenominator) : nullptr;
  if (numerator && denominator) {
    TSQLQueryFieldInfoCommon* n = list.FindByName(numerator->GetSysFieldName().Value());
    TSQLQueryFieldInfoCommon* d = list.FindByName(denominator->GetSysFieldName().Value());
    if (n && d) {
      const bool raw = field->FFlags.Contains(tfCalcBeforeGroup);
      const std::string& ne = raw ? n->RawExpression : n->OutputExpression;
      const std::string& de = raw ? d->RawExpression : d->OutputExpression;
      RawExpression = OutputExpression =
          Format(Driver->BaseDialect->FSQLCaseConversion, {de, std::string("0"), std::string("0"), ne + "/" + de});
    }
  }
  Flags &= uint16_t(~qfWaiting);
  return false;
}

bool TSQLQueryFieldInfoFlatSource::ResolveFormula(TSQLQueryFieldList& list) {
  const Tvq7OlapCubeField* field = Info->Field;
  const bool raw = field->FFlags.Contains(tfCalcBeforeGroup);
  std::vector<std::string> translated;
  for (int i = 0; i < field->GetFactFormula()->Count(); ++i) {
    std::string out;
    bool ok = true;
    ScanFormula((*field->GetFactFormula())[i], [&](const std::string& part, bool ident) {
      if (!ident) {
        out += part;
        return;
      }
      if (TSQLQueryFieldInfoCommon* info = list.FindByName(part))
        out += raw ? info->RawExpression : info->OutputExpression;
      else if (part == "MAX")
        out += "dbo.InlineMax";
      else
        ok = false;
    });
    if (!ok) return false;
    translated.push_back(out);
  }
  RawExpression = "(" + JoinParts(translated, "\r\n") + ")";
  Flags &= uint16_t(~(qfWaiting | qfAggregated));
  return true;
}

TSQLQueryFieldInfoReportFilter::TSQLQueryFieldInfoReportFilter(TSQLOLAPQueryGenerator* generator, uint16_t flags,
                                                               TFieldInfo* info, TFilterItem* item, bool quotedNames)
    : TSQLQueryFieldInfoFlatSource(generator, flags, info), FilterItem(item), quoted_(quotedNames) {
  Flags = uint16_t(flags | qfHasConditions);
}

void TSQLQueryFieldInfoReportFilter::BuildConditions() {
  if (FilterItem == nullptr) return;
  std::vector<std::string> templates;
  GenerateFilterSQL(Driver, Info, FilterItem, templates);
  for (const std::string& text : templates) Conditions.push_back(Format(text, {OutputExpression}));
}

// ---- list

TSQLQueryFieldInfoCommon* TSQLQueryFieldList::Get(int32_t index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

TSQLQueryFieldInfoCommon* TSQLQueryFieldList::FindByName(const std::string& name) const {
  for (const auto& info : items_)
    if (!info->Has(qfWaiting) && SameText(info->Alias, name)) return info.get();
  return nullptr;
}

// ---- generator

std::unique_ptr<TSQLQueryFieldInfoFlatSource> TSQLOLAPQueryGenerator::MakeFlatSource(TFieldInfo* info, uint16_t flags) {
  if (Driver->BaseDialect == nullptr) throw Exception("VQ7dbSQL.BaseDialect is not assigned");
  std::unique_ptr<TSQLQueryFieldInfoFlatSource> made;
  if (IsMSSQL(Driver))
    made = std::make_unique<TSQLQueryFieldInfoFlatSourceMSSQL>(this, flags, info);
  else
    made = std::make_unique<TSQLQueryFieldInfoFlatSource>(this, flags, info);
  made->Init();
  made->ComputeOutput();
  return made;
}

void TSQLOLAPQueryGenerator::Generate(int32_t configIdent, TVQ7dbSQL* driver, std::vector<std::string>& lines,
                                      std::vector<std::string>& names, const std::string& sourceName,
                                      Tvq7OlapCube* cube, TFilterItems* filters) {
  RegisterReportFilterGenerators();
  Options = 14;
  ConfigIdent = configIdent;
  Driver = driver;
  SourceName = sourceName;
  Cube = cube;
  auto* config =
      configIdent ? ObjectAs<TExtBaseConfig>(FindItemByRefNo(kExtBaseConfigsRefNo, configIdent, false)) : nullptr;
  if (config) driver->BaseDialect = DialectOfConfig(config);

  // Option bits 1, 3 and 2 become flag bits 4, 5 and 6.
  uint16_t flags = 0;
  if (Options & 2) flags |= qfAggregated;
  if (Options & 8) flags |= qfOrderOption;
  if (Options & 4) flags |= qfGroupOption;
  BuildFieldInfos(cube, &Infos, true);
  for (int32_t i = 0; i < Infos.Count(); ++i) Fields.Add(MakeFlatSource(Infos.Get(i), flags));

  for (int pass = 1;; ++pass) {
    std::vector<TSQLQueryFieldInfoCommon*> waiting;
    for (int32_t i = 0; i < Fields.Count(); ++i)
      if (Fields.Get(i)->Has(qfWaiting)) waiting.push_back(Fields.Get(i));
    if (waiting.empty()) break;
    if (pass > kMaxResolutionPasses) throw Exception("PerformPostProcessFieldInfosActions: Nesting level reached");
    for (TSQLQueryFieldInfoCommon* info : waiting)
      if (info->Resolve(Fields)) info->ComputeOutput();
  }

  std::set<std::string> used;
  for (int32_t i = 0; i < Fields.Count(); ++i)
    used.insert(Fields.Get(i)->UsedNames.begin(), Fields.Get(i)->UsedNames.end());
  for (const std::string& name : used)
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); }))
      names.push_back(name);

  auto& items = Fields.Items();
  std::erase_if(items, [&](const auto& info) { return !info->IsWanted(names); });
  std::vector<std::unique_ptr<TSQLQueryFieldInfoCommon>> ordered;
  for (const std::string& name : names) {
    TSQLQueryFieldInfoCommon* found = Fields.FindByName(name);
    if (found == nullptr) continue;
    const auto at = std::find_if(items.begin(), items.end(), [&](const auto& p) { return p.get() == found; });
    if (at == items.end()) continue;  // taken by an earlier name
    ordered.push_back(std::move(*at));
    items.erase(at);
  }
  items = std::move(ordered);
  // Ranks partition by the groups the statement keeps, all but the last.
  std::vector<std::string> grouped;
  for (int32_t i = 0; i < Fields.Count(); ++i)
    if (Fields.Get(i)->Has(qfGrouped)) grouped.push_back(Fields.Get(i)->OutputExpression);
  if (!grouped.empty()) grouped.pop_back();
  const std::string partition = grouped.empty() ? std::string() : "PARTITION BY " + JoinParts(grouped, ", ");
  for (int32_t i = 0; i < Fields.Count(); ++i)
    if (auto* flat = dynamic_cast<TSQLQueryFieldInfoFlatSource*>(Fields.Get(i))) flat->PartitionRank(partition);

  if (filters) {
    BuildFieldInfos(cube, &FilterInfos, true);
    for (int32_t i = 0; i < FilterInfos.Count(); ++i) {
      TFieldInfo* info = FilterInfos.Get(i);
      TFilterItem* item = filters->FindByFieldName(info->Alias);
      if (item == nullptr) continue;
      if (Driver->BaseDialect == nullptr) throw Exception("VQ7dbSQL.BaseDialect is not assigned");
      auto made = std::make_unique<TSQLQueryFieldInfoReportFilter>(this, flags, info, item, IsMSSQL(Driver));
      made->Init();
      made->ComputeOutput();
      Fields.Add(std::move(made));
    }
  }

  lines.clear();
  Assemble(lines);
  if (config) {
    std::string wrapper = cube->FSQLQueryFormat.Value();
    if (Trim(wrapper).empty()) wrapper = config->GetAnyText(ebtSQLRepsDataFormat);
    WrapStatement(wrapper, lines);
  }
  for (std::string& line : lines) line = ReplaceEveryText(line, "'*'", "'%'");
}

void TSQLOLAPQueryGenerator::Assemble(std::vector<std::string>& lines) {
  lines.push_back("SELECT");
  for (int32_t i = 0; i < Fields.Count(); ++i) {
    TSQLQueryFieldInfoCommon* info = Fields.Get(i);
    if (!info->Has(qfSelected)) continue;
    std::string line = info->OutputExpression.find(kCategoryPathColumn) != std::string::npos
                           ? info->OutputExpression
                           : "  " + info->OutputExpression + " AS " + Driver->QuoteName(info->Alias);
    if (i + 1 < Fields.Count()) line += ",";
    lines.push_back(line);
  }
  if (std::string last = Trim(lines.back()); lines.size() > 1 && last.ends_with(",")) {
    last.pop_back();
    lines.back() = last;
  }
  lines.push_back("FROM " + ApplyNameFormat(IsMSSQL(Driver) ? "\"%s\"" : "%s", SourceName));

  std::vector<std::string> conditions, grouped, ordered;
  for (int32_t i = 0; i < Fields.Count(); ++i) {
    TSQLQueryFieldInfoCommon* info = Fields.Get(i);
    if (info->Has(qfHasConditions))
      conditions.insert(conditions.end(), info->Conditions.begin(), info->Conditions.end());
    if (info->Has(qfGrouped)) grouped.push_back(info->OutputExpression);
    if (info->Has(qfOrdered)) ordered.push_back(info->OutputExpression);
  }
  if (!conditions.empty()) {
    lines.push_back("WHERE");
    for (size_t i = 0; i < conditions.size(); ++i) lines.push_back((i == 0 ? "  " : "  AND ") + conditions[i]);
  }
  if (!grouped.empty()) lines.push_back("GROUP BY " + JoinParts(grouped, ", "));
  if (!ordered.empty()) lines.push_back("ORDER BY " + JoinParts(ordered, ", "));
}

std::string CubeViewName(Tvq7OlapCube* cube) {
  return cube->IsFreeCopy() ? Format("vvq7CubeTemp%d", {cube->GetSourceIdent()})
                            : Format("vvq7CubeView%d", {cube->GetIdent()});
}

void WrapStatement(const std::string& wrapper, std::vector<std::string>& lines) {
  if (wrapper.empty()) return;
  TStringList parts;
  parts.SetText(wrapper);
  std::vector<std::string> wrapped;
  int marker = -1;
  for (int i = 0; i < parts.Count(); ++i)
    if (SameText(parts[i], "[SQL QUERY TEXT]")) {
      marker = i;
      break;
    }
  if (marker < 0) {
    for (int i = 0; i < parts.Count(); ++i) wrapped.push_back(parts[i]);
  } else {
    for (int i = 0; i < marker; ++i) wrapped.push_back(parts[i]);
    wrapped.insert(wrapped.end(), lines.begin(), lines.end());
    for (int i = marker + 1; i < parts.Count(); ++i) wrapped.push_back(parts[i]);
  }
  lines = std::move(wrapped);
}

}  // namespace vq
