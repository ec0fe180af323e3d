// Aggregates of bands: SUM, COUNT, SUMIF and COUNTIF calls written in memos,
// collected once per run as partial results keyed by the band's link, group
// and counted values, and summed for the band's current position.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdvalues.h"

namespace vq {

enum class TAggrKind { Sum, Count, SumPairs, SumIf, CountIf, SumPairsIf };

// What an aggregate call names.
struct TAggrCall {
  TAggrKind Kind = TAggrKind::Sum;
  std::string Argument;  // a field reference or "*"
  std::string Second;    // the b of the pair kinds
  std::string ConditionText;
};

// Whether text (without brackets) is an aggregate call against dataSet.
std::optional<TAggrCall> ParseAggregate(const TPDReport& report, std::string_view text, const TPDDataSet* dataSet);

class TAggr {
 public:
  TAggr(TPDBand& band, std::string text, const TAggrCall& call, TSectionCode section);

  const std::string& Text() const { return text_; }
  TSectionCode Section() const { return section_; }
  const VarType& Value() const { return value_; }
  void Reset() { value_ = IntZeroVar(); }
  // False when a missing second field stops the section's computation.
  bool Compute();

 private:
  // The partial result's key of a record; `counted` is the argument's text.
  std::string Key(const TPDDataSet& ds, int row, bool withParts, const std::string& counted, int condField) const;
  bool Satisfies(const TPDDataSet& ds, const VarType& v) const;

  TPDBand& band_;
  std::string text_;
  TAggrCall call_;
  TSectionCode section_;
  VarType value_ = IntZeroVar();
  std::optional<TPDCondition> condition_;
  // Partial results by key, sorted so that a key prefix is a range.
  std::map<std::string, int64_t> partials_;
  bool collected_ = false;
  // The argument is arithmetic over fields, evaluated at each record.
  bool expression_ = false;
};

}  // namespace vq
