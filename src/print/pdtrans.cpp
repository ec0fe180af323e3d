#include "print/pdtrans.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "core/text/charsets.h"
#include "core/text/localize.h"
#include "print/pdaggr.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

constexpr std::array<std::string_view, 5> kAttrFunctions = {"SATTRVALUE", "IATTRVALUE", "FATTRVALUE", "BATTRVALUE",
                                                            "DATTRVALUE"};

std::string RemoveChars(std::string text, std::string_view chars) {
  std::erase_if(text, [&](char c) { return chars.find(c) != std::string_view::npos; });
  return text;
}

bool ContainsText(std::string_view text, std::string_view part) {
  return UpperCase(std::string(text)).find(UpperCase(std::string(part))) != std::string::npos;
}

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  return UpperCase(std::string(text)).find(UpperCase(std::string(part)), from);
}

bool HasDesc(std::string_view reference) { return ContainsText(reference, " DESC"); }

TPDBand* BandOf(TPDObject* object) {
  if (auto* band = dynamic_cast<TPDBand*>(object)) return band;
  if (auto* memo = dynamic_cast<TPDMemo*>(object)) return memo->Band();
  return nullptr;
}

TPDDataSet* FindSet(TPDReport& report, std::string_view name) {
  return report.DataSource() && !name.empty() ? report.DataSource()->DataSetByName(name) : nullptr;
}

// The dataset a reference names, else the one the object's band prints from.
TPDDataSet* DataSetFor(TPDReport& report, TPDObject* object, const std::string& dataSetName) {
  if (TPDDataSet* ds = FindSet(report, dataSetName)) return ds;
  TPDBand* band = BandOf(object);
  return band ? FindSet(report, band->DataSetName()) : nullptr;
}

bool BandPrintsFrom(TPDObject* object, const TPDDataSet& dataSet) {
  TPDBand* band = BandOf(object);
  return band && !band->DataSetName().empty() &&
         (SameText(band->DataSetName(), dataSet.SystemName()) || dataSet.MatchesName(band->DataSetName()));
}

bool IsMainParent(std::string_view name) {
  return SameText(name, "MainParent") || SameText(name, Translate("MainParent"));
}

bool IsRecCount(std::string_view name) { return SameText(name, "RecCount") || SameText(name, Translate("RecCount")); }

// For comparing names with captions: no spaces, ".", "\", "-" or "/", any case.
std::string Loose(std::string_view text) { return UpperCase(RemoveChars(std::string(text), " .\\-/")); }

std::vector<std::string> SplitDots(std::string_view text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    const size_t dot = text.find('.', pos);
    parts.emplace_back(text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
    if (dot == std::string_view::npos) return parts;
    pos = dot + 1;
  }
}

// Property captions per collection, path and dictionary: a dictionary switch
// must not show the captions of the one before.
std::map<std::tuple<int32_t, std::string, int>, std::vector<TPDRefProperty>>& AliasesCache() {
  static std::map<std::tuple<int32_t, std::string, int>, std::vector<TPDRefProperty>> cache;
  return cache;
}

const std::vector<TPDRefProperty>& PropertiesOf(int32_t refColNum, const std::string& path) {
  auto key = std::make_tuple(refColNum, UpperCase(path), DictList().GetActiveDictIndex());
  auto& cache = AliasesCache();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), RefPropertiesHook(refColNum, path)).first;
  return it->second;
}

const TPDRefProperty* MatchProperty(const std::vector<TPDRefProperty>& properties, std::string_view step) {
  const std::string loose = Loose(step);
  for (const TPDRefProperty& p : properties)
    if (Loose(p.Name) == loose || Loose(p.Caption) == loose || Loose(Translate(p.Caption)) == loose) return &p;
  return nullptr;
}

// A property path of a reference field with its steps in system form; the
// steps before the field (a dataset's name) pass unchanged.
std::string PathStepsToSystem(const TPDDataSet& ds, const std::vector<std::string>& parts, size_t fieldAt) {
  const TPDFieldDef* field = ds.FieldDefs()->GetFieldDef(ds.FieldIndex(Trim(parts[fieldAt])));
  std::string out;
  for (size_t i = 0; i < fieldAt; ++i) out += parts[i] + ".";
  out += field->FieldName();
  std::string path;
  for (size_t i = fieldAt + 1; i < parts.size(); ++i) {
    const std::string step = Trim(parts[i]);
    std::string name = step;
    if (IsMainParent(step)) {
      name = "MainParent";
    } else if (SameText(step, "Ident") || SameText(step, Translate("Ident"))) {
      name = "Ident";
    } else if (const TPDRefProperty* p = MatchProperty(PropertiesOf(field->RefColNum, path), step)) {
      name = p->Name;
    }
    path += (path.empty() ? "" : ".") + name;
    out += "." + name;
  }
  return out;
}

// Arithmetic as the run reads it, with operands named in either form.
bool IsAnyFormExpression(TPDReport& report, std::string_view text, TPDDataSet* ds) {
  if (IsExpression(report, text, ds)) return true;
  bool any = false;
  size_t pos = 0;
  while (true) {
    size_t at = std::string_view::npos;
    for (size_t i = pos; i + 1 < text.size(); ++i)
      if (text[i] == '*' || text[i] == '+' || text[i] == '-' || text[i] == '/') {
        at = i;
        break;
      }
    const std::string operand = Trim(text.substr(pos, at == std::string_view::npos ? at : at - pos));
    if (!IsNumberText(operand)) {
      const size_t dot = operand.find('.');
      TPDDataSet* named = dot == std::string::npos ? ds : FindSet(report, operand.substr(0, dot));
      const std::string field = dot == std::string::npos ? operand : Trim(operand.substr(dot + 1));
      if (!named || named->FieldIndex(field) < 0) return false;
    }
    if (at == std::string_view::npos) return any;
    any = true;
    pos = at + 1;
  }
}

// Where the reference field stands among the parts: first, or after the
// dataset's own name; npos when there is none.
size_t RefFieldPosition(const TPDDataSet& ds, const std::vector<std::string>& parts) {
  for (size_t i = 0; i < 2 && i + 1 < parts.size(); ++i) {
    const int f = ds.FieldIndex(Trim(parts[i]));
    if (f >= 0 && ds.FieldDefs()->GetFieldDef(f)->IsReference()) return i;
    if (!ds.MatchesName(Trim(parts[i]))) break;
  }
  return std::string::npos;
}

std::string NormalisePath(const TPDDataSet& ds, const std::string& fullName) {
  const std::vector<std::string> parts = SplitDots(fullName);
  const size_t at = RefFieldPosition(ds, parts);
  return at == std::string::npos ? fullName : PathStepsToSystem(ds, parts, at);
}

std::string PathToUser(const TPDDataSet& ds, const std::string& systemPath) {
  const auto split = ds.SplitRefPath(systemPath);
  const TPDFieldDef* field = ds.FieldDefs()->GetFieldDef(split->first);
  std::string out = GetFieldDefDisplayName(*field);
  std::string path;
  for (const std::string& step : SplitDots(split->second)) {
    if (SameText(step, "MainParent")) {
      out += "." + (ShowSystemNames() ? std::string("MainParent") : Translate("MainParent"));
    } else if (SameText(step, "Ident")) {
      out += "." + (ShowSystemNames() ? std::string("Ident") : Translate("Ident"));
      break;
    } else if (const TPDRefProperty* p = MatchProperty(PropertiesOf(field->RefColNum, path), step)) {
      out += "." + (ShowSystemNames() ? p->Name : RemoveChars(Translate(p->Caption), ". -"));
    } else {
      out += "." + step;
    }
    path += (path.empty() ? "" : ".") + step;
  }
  return out;
}

char TypeLetter(const TPDDataSet& ds, const std::string& path) {
  if (path.find('^') != std::string::npos) return 's';
  const TTypeInfo* type = ds.RefPropertyType(path);
  if (!type) return ContainsText(path, ".IDENT") ? 'i' : '\0';
  switch (type->Kind) {
    case tkEnumeration: {
      const TTypeInfo* base = type->BaseType ? type->BaseType : type;
      return SameText(base->Name, "Boolean") || SameText(type->Name, "Boolean") ? 'b' : 'i';
    }
    case tkInteger:
    case tkSet:
    case tkChar:
    case tkWChar:
      return 'i';
    case tkFloat:
      return type == TypeInfo_TDateTime() || SameText(type->Name, "TDateTime") || SameText(type->Name, "TDate") ||
                     SameText(type->Name, "TTime")
                 ? 'd'
                 : 'f';
    case tkInt64:
      return 'f';
    default:
      return 's';
  }
}

// "field op constant" cut into its three texts.
struct TConditionParts {
  std::string Field, Op, Constant;
};

std::optional<TConditionParts> SplitCondition(std::string_view text) {
  const size_t at = text.find_first_of("<=>");
  if (at == std::string_view::npos) return std::nullopt;
  size_t end = at + 1;
  const std::string_view two = text.substr(at, 2);
  if (two == "<=" || two == "=<" || two == ">=" || two == "=>" || two == "<>") end = at + 2;
  return TConditionParts{Trim(text.substr(0, at)), std::string(text.substr(at, end - at)), Trim(text.substr(end))};
}

std::string AggregateName(TAggrKind kind, bool toUser) {
  const std::string_view english = kind == TAggrKind::Count                                    ? "COUNT"
                                   : kind == TAggrKind::CountIf                                ? "COUNTIF"
                                   : kind == TAggrKind::SumIf || kind == TAggrKind::SumPairsIf ? "SUMIF"
                                                                                               : "SUM";
  if (ShowSystemNames()) return std::string(english);
  return toUser ? UpperCase(Translate(english)) : std::string(english);
}

std::string TranslateAggregate(TPDReport& report, TPDObject* object, TPDDataSet* ds, uint8_t flags,
                               const TAggrCall& call, bool toUser) {
  const TPDNameTranslator translator = toUser ? &NameToUser : &NameToSystem;
  auto argument = [&](const std::string& arg) {
    if (arg == "*") return arg;
    if (IsAnyFormExpression(report, arg, ds)) return TranslateExpression(report, arg, object, flags, translator);
    return toUser ? FieldRefToUser(report, ds, arg) : FieldRefToSystem(report, ds, arg);
  };
  std::string out = AggregateName(call.Kind, toUser) + "(" + argument(call.Argument);
  if (call.Kind == TAggrKind::SumPairs || call.Kind == TAggrKind::SumPairsIf) out += ", " + argument(call.Second);
  if (!call.ConditionText.empty()) {
    if (auto parts = SplitCondition(call.ConditionText)) {
      std::string field = parts->Field;
      if (ds) {
        if (const int f = ds->FieldIndex(field); f >= 0) {
          const TPDFieldDef* def = ds->FieldDefs()->GetFieldDef(f);
          field = toUser ? GetFieldDefDisplayName(*def) : def->FieldName();
        }
      }
      out += ";" + field + parts->Op + parts->Constant;
    } else {
      out += ";" + call.ConditionText;
    }
  }
  return out + ")";
}

std::string Bracketed(std::string text, uint8_t flags) { return (flags & kTranslateScript) ? "[" + text + "]" : text; }

std::string JoinRef(const std::string& dataSetName, const std::string& reference) {
  return dataSetName.empty() ? reference : dataSetName + "." + reference;
}

std::string TranslateList(TPDContainer* container, const std::string& text, TPDNameTranslator translator) {
  TPDReport* report = container ? container->Report() : nullptr;
  if (!report) return text;
  std::string out;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = std::min(text.find(';', pos), text.size());
    const std::string item = text.substr(pos, end - pos);
    if (pos > 0) out += ';';
    out += Trim(item).empty() ? item : translator(*report, container, {}, 0, Trim(item));
    pos = end + 1;
  }
  return out;
}

std::map<const TPDReport*, std::shared_ptr<TPDMaketTranslateManager>>& Managers() {
  static std::map<const TPDReport*, std::shared_ptr<TPDMaketTranslateManager>> managers;
  return managers;
}

}  // namespace

bool& ShowSystemNames() {
  static bool on = false;
  return on;
}

void ClearMaketTranslationCaches() { AliasesCache().clear(); }

// --- naming

void NameFieldDefs(TPDDataSource& source) {
  const std::vector<TPDCheckTable> tables = CheckTablesHook();
  auto tableByIdent = [&](int32_t ident) -> const TPDCheckTable* {
    if (ident == 0) return nullptr;
    for (const TPDCheckTable& t : tables)
      if (t.Ident == ident) return &t;
    return nullptr;
  };
  for (int d = 0; d < source.GetDataSetCount(); ++d) {
    TPDDataSet* ds = source.GetDataSet(d);
    for (int i = 0; i < ds->FieldDefs()->GetCount(); ++i) {
      TPDFieldDef* f = ds->FieldDefs()->GetFieldDef(i);
      const TPDCheckTable* table = tableByIdent(ds->AliasInfo);
      std::string lookup = f->AliasInfo.empty() ? f->FieldName() : f->AliasInfo;
      if (const size_t dot = lookup.find('.'); dot != std::string::npos) {
        for (const TPDCheckTable& t : tables)
          if (SameText(t.Name, lookup.substr(0, dot))) {
            table = &t;
            lookup = lookup.substr(dot + 1);
            break;
          }
      }
      const TPDCheckTableField* entry = nullptr;
      if (table)
        for (const TPDCheckTableField& tf : table->Fields)
          if (SameText(tf.Name, lookup)) entry = &tf;
      const TPDRefProperty* property = nullptr;
      if (!entry && ds->RefColNum != 0)
        for (const TPDRefProperty& p : PropertiesOf(ds->RefColNum, {}))
          if (SameText(p.Name, lookup)) property = &p;
      std::string userName;
      if (entry) {
        const std::string both = Translate(entry->Name + " //" + entry->Description);
        const size_t cut = both.find(" //");
        userName = both.substr(0, cut);
        f->Desc = cut == std::string::npos ? std::string() : both.substr(cut + 3);
      } else if (property) {
        userName = property->Caption;
        f->Desc = property->Hint;
      } else {
        f->Desc = Translate(f->Desc);
        userName = Translate(f->Caption);
      }
      f->SetUserName(RemoveChars(userName, ". -"));
    }
  }
}

std::string GetFieldDefDisplayName(const TPDFieldDef& field) {
  return ShowSystemNames() ? field.FieldName() : field.UserName();
}

std::string GetDataSetDisplayName(const TPDDataSet& dataSet) {
  const std::string& name = dataSet.Name();
  if (const size_t open = name.find('['); open != std::string::npos)
    return (ShowSystemNames() ? std::string("Virtual") : Translate("Virtual")) + name.substr(open);
  return ShowSystemNames() ? dataSet.SystemName() : Translate(dataSet.Caption);
}

std::string DataSetNameToUser(TPDReport& report, const std::string& name) {
  const TPDDataSet* ds = FindSet(report, name);
  return ds ? GetDataSetDisplayName(*ds) : name;
}

std::string DataSetNameToSystem(TPDReport& report, const std::string& name) {
  if (const size_t open = name.find('['); open != std::string::npos) return "Virtual" + name.substr(open);
  const TPDDataSet* ds = FindSet(report, name);
  return ds ? ds->SystemName() : name;
}

std::string FieldRefToUser(TPDReport& report, TPDDataSet* dataSet, const std::string& name) {
  if (IsMainParent(name)) return ShowSystemNames() ? std::string("MainParent") : Translate("MainParent");
  if (dataSet)
    if (const int f = dataSet->FieldIndex(Trim(name)); f >= 0)
      return GetFieldDefDisplayName(*dataSet->FieldDefs()->GetFieldDef(f));
  if (const size_t dot = name.find('.'); dot != std::string::npos)
    if (TPDDataSet* other = FindSet(report, name.substr(0, dot)))
      if (const int f = other->FieldIndex(Trim(name.substr(dot + 1))); f >= 0)
        return (other == dataSet ? std::string() : GetDataSetDisplayName(*other) + ".") +
               GetFieldDefDisplayName(*other->FieldDefs()->GetFieldDef(f));
  return name;
}

std::string FieldRefToSystem(TPDReport& report, TPDDataSet* dataSet, const std::string& name) {
  if (IsMainParent(name)) return "MainParent";
  if (dataSet)
    if (const int f = dataSet->FieldIndex(Trim(name)); f >= 0) return dataSet->FieldDefs()->GetFieldDef(f)->FieldName();
  if (const size_t dot = name.find('.'); dot != std::string::npos)
    if (TPDDataSet* other = FindSet(report, name.substr(0, dot)))
      if (const int f = other->FieldIndex(Trim(name.substr(dot + 1))); f >= 0)
        return (dataSet && SameText(other->SystemName(), dataSet->SystemName()) ? std::string()
                                                                                : other->SystemName() + ".") +
               other->FieldDefs()->GetFieldDef(f)->FieldName();
  return name;
}

std::string AttrPathToSystem(TPDReport& report, const std::string& path) {
  const size_t dot = path.find('.');
  TPDDataSet* ds = dot == std::string::npos ? nullptr : FindSet(report, path.substr(0, dot));
  if (!ds) return path;
  const std::vector<std::string> parts = SplitDots(path);
  std::vector<std::string> rest(parts.begin() + 1, parts.end());
  const size_t at = RefFieldPosition(*ds, rest);
  return at == std::string::npos ? path : ds->SystemName() + "." + PathStepsToSystem(*ds, rest, at);
}

// --- one reference

std::string NameToUser(TPDReport& report, TPDObject* object, const std::string& dataSetName, uint8_t flags,
                       const std::string& reference) {
  TPDDataSet* ds = DataSetFor(report, object, dataSetName);
  const std::string fullName = JoinRef(dataSetName, reference);
  if (!ds) return fullName;
  if (reference.find('.') != std::string::npos) {
    const std::string path =
        NormalisePath(*ds, JoinRef(dataSetName.empty() ? ds->SystemName() : dataSetName, reference));
    if (ds->HasRefProperty(path)) {
      const bool named = ContainsText(path, "." + ds->SystemName() + ".") || BandPrintsFrom(object, *ds);
      return (named ? std::string() : GetDataSetDisplayName(*ds) + ".") + PathToUser(*ds, path);
    }
  }
  if (auto call = ParseAggregate(report, reference, ds))
    return TranslateAggregate(report, object, ds, flags, *call, true);
  if (IsAnyFormExpression(report, reference, ds))
    return TranslateExpression(report, reference, object, flags, &NameToUser);
  const std::string prefix = BandPrintsFrom(object, *ds)
                                 ? std::string()
                                 : (ShowSystemNames() ? ds->SystemName() : Translate(ds->Caption)) + ".";
  const std::string desc = HasDesc(reference) ? " desc" : "";
  if (IsRecCount(reference)) return prefix + (ShowSystemNames() ? "RecCount" : Translate("RecCount"));
  if (const int f = ds->FieldIndex(Trim(reference)); f >= 0)
    return prefix + GetFieldDefDisplayName(*ds->FieldDefs()->GetFieldDef(f)) + desc;
  return Bracketed(fullName, flags);
}

std::string NameToSystem(TPDReport& report, TPDObject* object, const std::string& dataSetName, uint8_t flags,
                         const std::string& reference) {
  std::string setName = dataSetName;
  std::string ref = reference;
  std::string fullName = JoinRef(setName, ref);
  int v = GlobalVariables().IndexOf(fullName);
  // Inside a band the band's dataset leads the name; a variable for a path
  // of another dataset is still found by its own name.
  if (v < 0 && (v = GlobalVariables().IndexOf(ref)) >= 0 &&
      GlobalVariables().Variable(v)->Name().find('.') == std::string::npos)
    v = -1;
  if (v >= 0) {
    const TPDVariable* variable = GlobalVariables().Variable(v);
    fullName = (flags & kTranslateAltLang) && !variable->AltSysName.empty() ? variable->AltSysName : variable->Name();
    const size_t dot = fullName.find('.');
    setName = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    ref = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    if (!FindSet(report, setName)) return fullName;
  }
  TPDDataSet* ds = DataSetFor(report, object, setName);
  if (!ds) return fullName;
  const bool script = (flags & kTranslateScript) != 0;
  if (ref.find('.') != std::string::npos) {
    // A path names its dataset, so that a script reads it from anywhere.
    std::string path = NormalisePath(*ds, JoinRef(setName.empty() ? ds->SystemName() : setName, ref));
    if (ds->HasRefProperty(path)) {
      if (!BandPrintsFrom(object, *ds) && FindText(path, ds->SystemName() + ".", 0) != 0 &&
          !ContainsText(path, "." + ds->SystemName() + "."))
        path = ds->SystemName() + "." + path;
      if (!script) return path;
      const char letter = TypeLetter(*ds, path);
      return letter ? std::string(1, letter) + "AttrValue('" + path + "')" : std::string();
    }
  }
  if (auto call = ParseAggregate(report, ref, ds)) return TranslateAggregate(report, object, ds, flags, *call, false);
  if (IsAnyFormExpression(report, ref, ds)) return TranslateExpression(report, ref, object, flags, &NameToSystem);
  const std::string desc = HasDesc(ref) ? " desc" : "";
  const int f = ds->FieldIndex(Trim(ref));
  if (f < 0 && !IsRecCount(Trim(ref))) {
    if (const size_t dot = ref.find('.'); dot != std::string::npos)
      if (TPDDataSet* other = FindSet(report, ref.substr(0, dot)))
        if (const int of = other->FieldIndex(Trim(ref.substr(dot + 1))); of >= 0) {
          const bool bare = !script && BandPrintsFrom(object, *other);
          return (bare ? std::string() : other->SystemName() + ".") + other->FieldDefs()->GetFieldDef(of)->FieldName() +
                 desc;
        }
    return Bracketed(fullName, flags);
  }
  const bool bare = !script && (setName.empty() || BandPrintsFrom(object, *ds));
  const std::string prefix = bare ? std::string() : ds->SystemName() + ".";
  return prefix + (f >= 0 ? ds->FieldDefs()->GetFieldDef(f)->FieldName() : std::string("RecCount")) + desc;
}

std::string TranslateExpression(TPDReport& report, const std::string& text, TPDObject* object, uint8_t flags,
                                TPDNameTranslator translator) {
  if (text.find_first_of("*+-/") == std::string::npos) return text;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t at = text.find_first_of("*+-/", pos);
    const std::string operand = Trim(std::string_view(text).substr(pos, at == std::string::npos ? at : at - pos));
    const size_t dot = operand.find('.');
    if (dot == std::string::npos)
      out += translator(report, object, {}, flags, operand);
    else
      out += translator(report, object, operand.substr(0, dot), flags, operand.substr(dot + 1));
    if (at == std::string::npos) return out;
    out += text[at];
    pos = at + 1;
  }
}

std::string ListToUser(TPDContainer* container, const std::string& text) {
  return TranslateList(container, text, ShowSystemNames() ? &NameToSystem : &NameToUser);
}

std::string ListToSystem(TPDContainer* container, const std::string& text) {
  return TranslateList(container, text, &NameToSystem);
}

std::string TPDBand::GetCaption() const {
  const TPDBandType type = BandType();
  if (type == btReportTitle || type == btReportSummary || type == btPageHeader || type == btPageFooter) {
    const std::string title(BandTypeTitle(type));
    return ShowSystemNames() ? title : Translate(title);
  }
  if (!DataSetName().empty() && Report()) return DataSetNameToUser(*Report(), DataSetName());
  return Name();
}

// --- the manager

TPDMaketTranslateManager::TPDMaketTranslateManager(TPDReport& report, uint8_t flags)
    : report_(&report), flags_(flags) {}

std::string TPDMaketTranslateManager::TranslateText(TPDObject* object, uint8_t flags, TPDNameTranslator translator,
                                                    const std::string& source) {
  std::string text = source;
  // Attribute calls become brackets first.
  for (std::string_view function : kAttrFunctions) {
    for (size_t at = FindText(text, function, 0); at != std::string::npos; at = FindText(text, function, at)) {
      const size_t open = at + function.size();
      const size_t close = text.find("')", open);
      if (text.compare(open, 2, "('") != 0 || close == std::string::npos) {
        at = open;
        continue;
      }
      text.replace(at, close + 2 - at, "[" + text.substr(open + 2, close - open - 2) + "]");
    }
  }
  TPDBand* band = BandOf(object);
  TPDDataSet* bandSet = band ? FindSet(*report_, band->DataSetName()) : nullptr;
  bool single = false, dbl = false, openQuoted = false;
  size_t open = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') single = !single;
    if (c == '"') dbl = !dbl;
    if (c == '[') {
      open = i;
      openQuoted = single || dbl;
    } else if (c == ']' && open != std::string::npos) {
      std::string inside = text.substr(open + 1, i - open - 1);
      if (flags & kTranslateUtf8) inside = Utf8ToDataLangStr(inside, (flags & kTranslateAltLang) ? 1 : 0);
      const uint8_t inner = openQuoted ? static_cast<uint8_t>(flags & ~kTranslateScript) : flags;
      const bool dropBrackets = (flags & kTranslateScript) && !openQuoted;
      std::string result;
      if (band && IsAnyFormExpression(*report_, inside, bandSet)) {
        result = TranslateExpression(*report_, inside, object, inner, translator);
      } else {
        // A name without its dataset goes to the band's dataset through the
        // object; one that resolves nowhere then stays as written.
        std::string setName, reference = inside;
        if (const size_t dot = inside.find('.'); dot != std::string::npos && FindSet(*report_, inside.substr(0, dot))) {
          setName = inside.substr(0, dot);
          reference = inside.substr(dot + 1);
        }
        result = translator(*report_, object, setName, inner, reference);
      }
      if (flags & kTranslateUtf8) result = DataLangStrToUtf8(result, (flags & kTranslateAltLang) ? 1 : 0);
      if (!dropBrackets) result = "[" + result + "]";
      text.replace(open, i + 1 - open, result);
      i = open + result.size() - 1;
      open = std::string::npos;
    }
  }
  return text;
}

std::string TPDMaketTranslateManager::TextToUser(TPDObject* object, const std::string& text) {
  return TranslateText(object, flags_, &NameToUser, text);
}

std::string TPDMaketTranslateManager::TextToSystem(TPDObject* object, const std::string& text) {
  return TranslateText(object, flags_, &NameToSystem, text);
}

std::string TPDMaketTranslateManager::ScriptToSystem(TPDObject* object, const std::string& text) {
  return TranslateText(object, static_cast<uint8_t>(flags_ | kTranslateScript), &NameToSystem, text);
}

namespace {

void TranslateObjects(TPDMaketTranslateManager& manager, TPDReport& report, bool toUser) {
  const TPDNameTranslator translator = toUser ? &NameToUser : &NameToSystem;
  report.ForEachObject(
      [&](TPDObject* object) {
        if (auto* memo = dynamic_cast<TPDMemo*>(object)) {
          uint8_t flags = toUser ? manager.Flags() : 0;
          if (memo->AltLang) flags |= kTranslateAltLang;
          memo->Content()->SetText(manager.TranslateText(memo, flags, translator, memo->Content()->Text()));
        } else if (auto* band = dynamic_cast<TPDBand*>(object)) {
          band->StoreDataSetName(toUser ? DataSetNameToUser(report, band->DataSetName())
                                        : DataSetNameToSystem(report, band->DataSetName()));
          if (!band->Category.empty()) band->Category = translator(report, band, {}, 0, band->Category);
          band->GroupFields = toUser ? ListToUser(band, band->GroupFields) : ListToSystem(band, band->GroupFields);
          band->SortKeys = toUser ? ListToUser(band, band->SortKeys) : ListToSystem(band, band->SortKeys);
          for (int i = 0; i < band->CalcFields()->GetCount(); ++i) {
            TPDFieldDef* f = band->CalcFields()->GetFieldDef(i);
            f->Expression = translator(report, band, {}, 0, f->Expression);
            // A user name equal to the field name is the default and stays unstored.
            const std::string userName = translator(report, band, {}, 0, f->FieldName());
            f->SetUserName(userName == f->FieldName() ? std::string() : userName);
          }
        }
      },
      true);
  if (!report.DataSource()) return;
  TPDReportParams* params = report.RepParams();
  for (int i = 0; i < params->Count(); ++i) {
    TPDReportParam* p = params->Param(i);
    TPDDataSource* source = report.DataSource();
    for (int d = 0; d < source->GetDataSetCount(); ++d) {
      const TPDDataSet* ds = source->GetDataSet(d);
      const int f = ds->FieldIndex(p->FieldName);
      if (f < 0) continue;
      const TPDFieldDef* def = ds->FieldDefs()->GetFieldDef(f);
      p->FieldName = toUser ? GetFieldDefDisplayName(*def) : def->FieldName();
      break;
    }
  }
}

}  // namespace

void TPDMaketTranslateManager::ReportToUser() {
  if (report_->DataSource()) report_->RebuildUnionTables();
  TranslateObjects(*this, *report_, true);
}

void TPDMaketTranslateManager::ReportToSystem() { TranslateObjects(*this, *report_, false); }

std::shared_ptr<TPDMaketTranslateManager> GetMaketTranslateManager(TPDReport& report, uint8_t flags) {
  auto& managers = Managers();
  if (auto it = managers.find(&report); it != managers.end()) return it->second;
  auto manager = std::make_shared<TPDMaketTranslateManager>(report, flags);
  if (report.DataSource()) NameFieldDefs(*report.DataSource());
  managers.emplace(&report, manager);
  return manager;
}

void ReleaseTranslateManager(const TPDReport& report) { Managers().erase(&report); }

std::string FilterToScript(TPDObject* object, const std::string& filterText) {
  if (filterText.empty() || !object || !object->Report()) return {};
  const std::string text = GetMaketTranslateManager(*object->Report(), 0)->ScriptToSystem(object, filterText);
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = std::min(text.find(';', pos), text.size());
    if (std::string piece = Trim(std::string_view(text).substr(pos, end - pos)); !piece.empty())
      pieces.push_back(std::move(piece));
    pos = end + 1;
  }
  if (ContainsText(text, "begin")) {
    std::string out;
    for (const std::string& piece : pieces) out += piece + "\r\n";
    return out;
  }
  if (pieces.empty()) return "begin\r\n  Filter := True;\r\nend";
  std::string joined;
  for (const std::string& piece : pieces) joined += (joined.empty() ? "(" : " and (") + piece + ")";
  return "begin\r\n  Filter := " + joined + ";\r\nend";
}

}  // namespace vq
