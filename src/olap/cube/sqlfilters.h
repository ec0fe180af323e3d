// The WHERE conditions of report filters: one generator per filter item
// kind writes condition templates in which "%0:s" stands for the filtered
// column's expression and "%%" for a percent sign. Values that go between
// the quotes of a template have their quotes and percent signs doubled;
// bounds of numeric columns must be numbers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/object.h"
#include "rtl/varrec.h"

namespace vq {

class TVQ7dbSQL;
class TFilterItem;
struct TFieldInfo;

class TReportFilterSQLStatementGenerator {
 public:
  TReportFilterSQLStatementGenerator(TVQ7dbSQL* driver, const TFieldInfo* info, TFilterItem* item)
      : Driver(driver), Info(info), Item(item) {}
  virtual ~TReportFilterSQLStatementGenerator() = default;
  // The base raises "No ReportFilterSQLStatementGenerator for <class>".
  virtual void Generate(std::vector<std::string>& lines);
  // The driver's literal of a value for the description's data type.
  std::string FormatValue(const TVarRec& value) const;

 protected:
  TVQ7dbSQL* Driver;
  const TFieldInfo* Info;
  TFilterItem* Item;
};

using TFilterGeneratorMaker = std::unique_ptr<TReportFilterSQLStatementGenerator> (*)(TVQ7dbSQL*, const TFieldInfo*,
                                                                                      TFilterItem*);

void RegisterFilterGenerator(TClass itemClass, TFilterGeneratorMaker maker);
// The factory registered for the class or its nearest filter-item ancestor;
// null: the base generator.
TFilterGeneratorMaker FindFilterGenerator(TClass itemClass);
void GenerateFilterSQL(TVQ7dbSQL* driver, const TFieldInfo* info, TFilterItem* item, std::vector<std::string>& lines);
// Registers the generators of the filter item kinds (once).
void RegisterReportFilterGenerators();

// A value for the inside of a quoted template literal: ' and % doubled.
std::string QuotedFilterText(const std::string& value);

}  // namespace vq
