#include "olap/cube/sqlfilters.h"

#include <mutex>
#include <utility>

#include "localdb/base/dataset.h"
#include "olap/cube/fieldinfos.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/sqlsupp.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::vector<std::pair<TClass, TFilterGeneratorMaker>>& FilterGeneratorRegistry() {
  static std::vector<std::pair<TClass, TFilterGeneratorMaker>> registry;
  return registry;
}

std::string ReplaceEveryTextOf(const std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  const std::string upperText = UpperCase(text), upperWhat = UpperCase(what);
  std::string out;
  size_t from = 0;
  for (size_t at = upperText.find(upperWhat); at != std::string::npos; at = upperText.find(upperWhat, from)) {
    out.append(text, from, at - from).append(with);
    from = at + what.size();
  }
  return out.append(text, from);
}

std::string DoublePercent(const std::string& text) { return ReplaceEveryTextOf(text, "%", "%%"); }

// Parameters are never quoted: '<parameter>' becomes the bare parameter.
std::string Unquote(std::string text, const std::string& first, const std::string& second) {
  for (const std::string& p : {first, second})
    if (!p.empty()) text = ReplaceEveryTextOf(text, "'" + p + "'", p);
  return text;
}

bool IsNumericType(uint8_t type) {
  return type == fdt::Integer || type == fdt::Float || type == fdt::Currency || type == 2 || type == 4 || type == 8 ||
         type == 25 || type == 37;
}

template <class G>
std::unique_ptr<TReportFilterSQLStatementGenerator> Make(TVQ7dbSQL* driver, const TFieldInfo* info, TFilterItem* item) {
  return std::make_unique<G>(driver, info, item);
}

class TSQLRangeFilterItemGenerator : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    auto* item = static_cast<TRangeFilterItem*>(Item);
    lines.push_back(Format("(%%0:s > %s) AND (%%0:s < %s)", {Bound(item->FStartValue), Bound(item->FEndValue)}));
  }

 private:
  std::string Bound(const std::string& value) const {
    if (IsNumericType(Info->DataType)) {
      double number = 0;
      int64_t whole = 0;
      const std::string text = Trim(value);
      if (Info->DataType != fdt::Float && Info->DataType != fdt::Currency && TryStrToInt64(text, whole))
        return FormatValue(whole);
      if (!TryStrToFloat(text, number))
        throw Exception(Format("Range filter bound '%s' of %s is not a number", {value, Info->Name}));
      return DoublePercent(FormatValue(number));
    }
    return DoublePercent(FormatValue(ReplaceEveryTextOf(value, "'", "''")));
  }
};

class TSQLDateFilterItemGenerator : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    auto* item = static_cast<TDateFilterItem*>(Item);
    const char* format = "(%%0:s >= %s) AND (%%0:s <= %s)";
    if (!item->FStartParameter.empty()) {
      lines.push_back(Unquote(Format(format, {item->FStartParameter, item->FEndParameter}), item->FStartParameter,
                              item->FEndParameter));
      return;
    }
    std::string text = Format(format, {DoublePercent(FormatValue(item->FStartDate.Value())),
                                       DoublePercent(FormatValue(item->FEndDate.Value()))});
    if (item->FStartDate.Value() == -2.0 && item->FEndDate.Value() == -1.0) {
      const std::string first = "'" + FormatDateTime("yyyy.mm.dd", item->FStartDate) + "'";
      const std::string second = "'" + FormatDateTime("yyyy.mm.dd", item->FEndDate) + "'";
      text = ReplaceEveryTextOf(text, first, first + "/*[" + item->FFieldName + "F]*/");
      text = ReplaceEveryTextOf(text, second, second + "/*[" + item->FFieldName + "T]*/");
    }
    lines.push_back(text);
  }
};

class TSQLOLAPDictFilterItem : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    TStringList* selected = static_cast<TOLAPDictFilterItem*>(Item)->GetSelectedItems();
    if (selected->Count() == 0) return;
    const char* like = "(UPPER(%%0:s) LIKE UPPER('%s'))";
    std::string text;
    for (int i = 0; i < selected->Count(); ++i) {
      if (i) text += " OR ";
      text += Format(like, {FormatValue(QuotedFilterText((*selected)[i]))});
    }
    const std::string last = FormatValue(QuotedFilterText((*selected)[selected->Count() - 1]));
    text += " OR (" + Format(like, {std::string("*")}) + " AND " + Format("('%s' = '')", {last}) + ")";
    lines.push_back(Format("(%s)", {text}));
  }
};

// The new dictionary and the free SQL text alike: containment without case.
template <class TItem>
class TSQLContainsGenerator : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    const std::string& value = static_cast<TItem*>(this->Item)->FValue;
    lines.push_back(Format("(UPPER(%%0:s) LIKE UPPER('%s'))", {"%%" + QuotedFilterText(value) + "%%"}));
  }
};

class TSQLMiscFilterItemGenerator : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    lines.push_back("(%0:s LIKE '%%" + QuotedFilterText(static_cast<TMiscFilterItem*>(Item)->FValue) + "%%')");
  }
};

class TSQLRangeIntFilterItemGenerator : public TReportFilterSQLStatementGenerator {
 public:
  using TReportFilterSQLStatementGenerator::TReportFilterSQLStatementGenerator;
  void Generate(std::vector<std::string>& lines) override {
    auto* item = static_cast<TRangeIntFilterItem*>(Item);
    if (item->FStartValue > item->FEndValue) std::swap(item->FStartValue, item->FEndValue);
    lines.push_back(Format("((%%0:s >= %d) AND (%%0:s <= %d))", {item->FStartValue, item->FEndValue}));
  }
};

// Time and date-time: quoted texts of the two bounds, or bare parameters.
template <class TItem, TDateTime TItem::*Start, TDateTime TItem::*End>
class TSQLTimedFilterGenerator : public TReportFilterSQLStatementGenerator {
 public:
  TSQLTimedFilterGenerator(TVQ7dbSQL* driver, const TFieldInfo* info, TFilterItem* item, const char* timeFormat)
      : TReportFilterSQLStatementGenerator(driver, info, item), timeFormat_(timeFormat) {}
  void Generate(std::vector<std::string>& lines) override {
    auto* item = static_cast<TItem*>(this->Item);
    const char* format = "(%%0:s >= '%s') AND (%%0:s <= '%s')";
    if (!item->FStartParameter.empty()) {
      lines.push_back(Unquote(Format(format, {item->FStartParameter, item->FEndParameter}), item->FStartParameter,
                              item->FEndParameter));
      return;
    }
    lines.push_back(
        Format(format, {FormatDateTime(timeFormat_, item->*Start), FormatDateTime(timeFormat_, item->*End)}));
  }

 private:
  const char* timeFormat_;
};

using TSQLTimeFilterItemGenerator =
    TSQLTimedFilterGenerator<TTimeFilterItem, &TTimeFilterItem::FStartTime, &TTimeFilterItem::FEndTime>;
using TSQLDateTimeFilterItemGenerator =
    TSQLTimedFilterGenerator<TDateTimeFilterItem, &TDateTimeFilterItem::FStartDateTime,
                             &TDateTimeFilterItem::FEndDateTime>;

std::unique_ptr<TReportFilterSQLStatementGenerator> MakeTime(TVQ7dbSQL* d, const TFieldInfo* i, TFilterItem* f) {
  return std::make_unique<TSQLTimeFilterItemGenerator>(d, i, f, "hh:nn:ss");
}
std::unique_ptr<TReportFilterSQLStatementGenerator> MakeDateTime(TVQ7dbSQL* d, const TFieldInfo* i, TFilterItem* f) {
  return std::make_unique<TSQLDateTimeFilterItemGenerator>(d, i, f, "yyyy.mm.dd hh:nn:ss");
}

}  // namespace

std::string QuotedFilterText(const std::string& value) { return DoublePercent(ReplaceEveryTextOf(value, "'", "''")); }

void TReportFilterSQLStatementGenerator::Generate(std::vector<std::string>&) {
  throw Exception(Format("No ReportFilterSQLStatementGenerator for %s", {Item->ClassName()}));
}

std::string TReportFilterSQLStatementGenerator::FormatValue(const TVarRec& value) const {
  return Driver->FormatQueryFieldValue(TFieldType(Info->DataType), value);
}

void RegisterFilterGenerator(TClass itemClass, TFilterGeneratorMaker maker) {
  FilterGeneratorRegistry().emplace_back(itemClass, maker);
}

TFilterGeneratorMaker FindFilterGenerator(TClass itemClass) {
  for (TClass cls = itemClass; cls; cls = cls->ClassParent()) {
    for (const auto& [registered, maker] : FilterGeneratorRegistry())
      if (registered == cls) return maker;
    if (cls == TFilterItem::StaticClass()) break;
  }
  return nullptr;
}

void GenerateFilterSQL(TVQ7dbSQL* driver, const TFieldInfo* info, TFilterItem* item, std::vector<std::string>& lines) {
  TFilterGeneratorMaker maker = FindFilterGenerator(item->ClassType());
  std::unique_ptr<TReportFilterSQLStatementGenerator> generator =
      maker ? maker(driver, info, item) : std::make_unique<TReportFilterSQLStatementGenerator>(driver, info, item);
  generator->Generate(lines);
}

void RegisterReportFilterGenerators() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFilterGenerator(TRangeFilterItem::StaticClass(), &Make<TSQLRangeFilterItemGenerator>);
    RegisterFilterGenerator(TDateFilterItem::StaticClass(), &Make<TSQLDateFilterItemGenerator>);
    RegisterFilterGenerator(TOLAPDictFilterItem::StaticClass(), &Make<TSQLOLAPDictFilterItem>);
    RegisterFilterGenerator(TNewDictFilterItem::StaticClass(), &Make<TSQLContainsGenerator<TNewDictFilterItem>>);
    RegisterFilterGenerator(TMiscSQLFilterItem::StaticClass(), &Make<TSQLContainsGenerator<TMiscSQLFilterItem>>);
    RegisterFilterGenerator(TMiscFilterItem::StaticClass(), &Make<TSQLMiscFilterItemGenerator>);
    RegisterFilterGenerator(TRangeIntFilterItem::StaticClass(), &Make<TSQLRangeIntFilterItemGenerator>);
    RegisterFilterGenerator(TTimeFilterItem::StaticClass(), &MakeTime);
    RegisterFilterGenerator(TDateTimeFilterItem::StaticClass(), &MakeDateTime);
  });
}

}  // namespace vq
