// The SELECT statement of a cube over its flat data view: dimensions,
// aggregated and calculated facts, the report's conditions, grouping and
// ordering by the dimensions, placed into the cube's or the configuration's
// wrapper text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "olap/cube/fieldinfos.h"

namespace vq {

class TVQ7dbSQL;
class TFilterItem;
class TFilterItems;
class TSQLOLAPQueryGenerator;
class TSQLQueryFieldList;

// Field-info flags.
enum : uint16_t {
  qfSelected = 1u << 0,
  qfHasConditions = 1u << 2,
  qfWaiting = 1u << 3,
  qfAggregated = 1u << 4,
  qfOrderOption = 1u << 5,
  qfGroupOption = 1u << 6,
  qfOrdered = 1u << 7,
  qfGrouped = 1u << 8,
};

// One SQL piece of the statement.
class TSQLQueryFieldInfoCommon {
 public:
  TSQLQueryFieldInfoCommon(TSQLOLAPQueryGenerator* generator, uint16_t flags);
  virtual ~TSQLQueryFieldInfoCommon() = default;

  virtual void Init() {}
  virtual bool Resolve(TSQLQueryFieldList& list) { return true; }
  virtual bool IsWanted(const std::vector<std::string>& names) const { return true; }
  virtual std::string TableNameFormat() const { return "%s"; }
  virtual std::string ColumnNameFormat() const { return "%s"; }
  std::string QualifiedNameFormat() const { return TableNameFormat() + "." + ColumnNameFormat(); }

  // Wraps the raw expression in the aggregate when flag bit 4 asks for it.
  void ComputeOutput();
  bool Has(uint16_t flag) const { return (Flags & flag) != 0; }

  std::vector<std::string> UsedNames;  // sorted, no duplicates
  std::string RawExpression;
  std::string OutputExpression;
  TSQLOLAPQueryGenerator* Generator;
  tdFactAggrID Aggregate = faNONE;
  TVQ7dbSQL* Driver;
  std::string Alias;
  std::vector<std::string> Conditions;
  uint16_t Flags;
};

// A column of the flat view, described by a field description (not owned).
class TSQLQueryFieldInfoFlatSource : public TSQLQueryFieldInfoCommon {
 public:
  TSQLQueryFieldInfoFlatSource(TSQLOLAPQueryGenerator* generator, uint16_t flags, TFieldInfo* info);
  void Init() override;
  bool Resolve(TSQLQueryFieldList& list) override;
  // The description's alias is among the names.
  bool IsWanted(const std::vector<std::string>& names) const override;
  virtual void BeforeExpression() {}
  virtual void BuildConditions() {}
  virtual void BuildExpression();
  virtual void BuildAlias();

  // A rank takes the partition of the groups the statement keeps.
  void PartitionRank(const std::string& partition);

  TFieldInfo* Info;

 private:
  std::string RankExpression(const std::string& partition) const;
  std::string rankKey_;
  bool ResolveAggregate(TSQLQueryFieldList& list);
  bool ResolveDivision(TSQLQueryFieldList& list);
  bool ResolveFormula(TSQLQueryFieldList& list);
};

// Names in double quotes.
class TSQLQueryFieldInfoFlatSourceMSSQL : public TSQLQueryFieldInfoFlatSource {
 public:
  using TSQLQueryFieldInfoFlatSource::TSQLQueryFieldInfoFlatSource;
  std::string TableNameFormat() const override { return "\"%s\""; }
  std::string ColumnNameFormat() const override { return "\"%s\""; }
};

// A filtered column: not selected, its conditions from the filter item.
class TSQLQueryFieldInfoReportFilter : public TSQLQueryFieldInfoFlatSource {
 public:
  TSQLQueryFieldInfoReportFilter(TSQLOLAPQueryGenerator* generator, uint16_t flags, TFieldInfo* info, TFilterItem* item,
                                 bool quotedNames);
  void BuildConditions() override;
  std::string TableNameFormat() const override { return quoted_ ? "\"%s\"" : "%s"; }
  std::string ColumnNameFormat() const override { return quoted_ ? "\"%s\"" : "%s"; }

  TFilterItem* FilterItem;

 private:
  bool quoted_;
};

class TSQLQueryFieldList {
 public:
  void Add(std::unique_ptr<TSQLQueryFieldInfoCommon> info) { items_.push_back(std::move(info)); }
  TSQLQueryFieldInfoCommon* Get(int32_t index) const;
  int32_t Count() const { return int32_t(items_.size()); }
  // The first info with that alias (without regard to case) that is not waiting.
  TSQLQueryFieldInfoCommon* FindByName(const std::string& name) const;
  std::vector<std::unique_ptr<TSQLQueryFieldInfoCommon>>& Items() { return items_; }

 private:
  std::vector<std::unique_ptr<TSQLQueryFieldInfoCommon>> items_;
};

// The identifiers of a formula line: the longest runs that are identifiers.
std::vector<std::string> FormulaIdentifiers(const std::string& line);

class TSQLOLAPQueryGenerator {
 public:
  // Builds the statement into lines. names: in, the aliases wanted in their
  // order; out, with the formula operands that were missing appended.
  // filters, when given, add the WHERE conditions of the report's filter items.
  void Generate(int32_t configIdent, TVQ7dbSQL* driver, std::vector<std::string>& lines,
                std::vector<std::string>& names, const std::string& sourceName, Tvq7OlapCube* cube,
                TFilterItems* filters = nullptr);

  TFieldInfos FilterInfos;
  TFieldInfos Infos;
  TVQ7dbSQL* Driver = nullptr;
  int32_t ConfigIdent = 0;
  TSQLQueryFieldList Fields;
  uint8_t Options = 0;
  std::string SourceName;
  Tvq7OlapCube* Cube = nullptr;

 private:
  std::unique_ptr<TSQLQueryFieldInfoFlatSource> MakeFlatSource(TFieldInfo* info, uint16_t flags);
  void Assemble(std::vector<std::string>& lines);
};

// "vvq7CubeView%d" of the cube's ident, "vvq7CubeTemp%d" of its SourceIdent
// for a cube outside any collection.
std::string CubeViewName(Tvq7OlapCube* cube);

// Places lines into the wrapper at its "[SQL QUERY TEXT]" line; a wrapper
// without that line replaces them, an empty one leaves them.
void WrapStatement(const std::string& wrapper, std::vector<std::string>& lines);

}  // namespace vq
