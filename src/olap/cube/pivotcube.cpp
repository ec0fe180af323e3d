#include "olap/cube/pivotcube.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "localdb/base/dataset.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/sql/sqlsupp.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

std::string PivotValueText(double value) {
  char buffer[64];
  if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return std::string(buffer, end);
  }
  // Fifteen significant digits: a sum of decimals reads the same whether it
  // was added up in binary here or exactly by the reporting database.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, end);
}

namespace {

// The distinct values of one dimension's column: each row's member number,
// and the members' captions with their sort order.
struct TDimColumn {
  std::string Name;
  std::vector<std::string> Captions;
  std::vector<Variant> Values;  // of each member, for its order
  std::vector<int32_t> RowMembers;
};

// One column of facts over the rows. The rows' format stores a zero as a
// slot of zeros, which reads as null: a null cell is a zero and counts.
struct TFactColumn {
  std::vector<double> Values;
};

// A fact's running aggregate.
struct TAccumulator {
  double Sum = 0, Min = 0, Max = 0, Last = 0;
  int64_t Count = 0;
  void Add(double v) {
    if (Count == 0) Min = Max = v;
    Sum += v;
    Min = std::min(Min, v);
    Max = std::max(Max, v);
    Last = v;
    ++Count;
  }
};

// A dimension's values: a column of the rows, split by the modifier when
// the column holds dates or times.
struct TDimKey {
  int Column = -1;
  tdDimModifier Modifier = dm_none;
  auto operator<=>(const TDimKey&) const = default;
};

struct TPivotDim {
  TDimKey Key;
  tdDimFlags Flags;
};

struct TPivotFact {
  int Column;
  tdFactAggrID Aggregate;
  tdFactAggrModifier Modifier;
};

// The one aggregate a fact's result reads of its values (the count is
// always at hand): what the database is asked for.
const char* AggregateOf(const TPivotFact& fact) {
  if (fact.Modifier == famMIN) return "min";
  if (fact.Modifier == famMAX) return "max";
  if (fact.Modifier == famCOUNT || fact.Modifier == famAVG) return "sum";
  if (fact.Aggregate == faMIN) return "min";
  if (fact.Aggregate == faMAX) return "max";
  return "sum";
}

// A path of member numbers, written as bytes for hashing.
std::string PathKey(const int32_t* path, size_t length) {
  return std::string(reinterpret_cast<const char*>(path), length * sizeof(int32_t));
}

// Numbers by 64-bit keys, for the look-ups made per row: open addressing
// in one array, a power of two in size, kept at most half full.
class TNumberIndex {
 public:
  static constexpr int32_t kNone = -1;

  int32_t Find(uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      if (slots_[i].Number == kNone) return kNone;
      if (slots_[i].Key == key) return slots_[i].Number;
    }
  }
  // The key must not be there yet.
  void Add(uint64_t key, int32_t number) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    size_t i = Home(key);
    while (slots_[i].Number != kNone) i = (i + 1) & mask_;
    slots_[i] = {key, number};
    ++count_;
  }

 private:
  struct TSlot {
    uint64_t Key = 0;
    int32_t Number = kNone;
  };
  size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void Grow() {
    std::vector<TSlot> old = std::move(slots_);
    const size_t size = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(size, TSlot{});
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    count_ = 0;
    for (const TSlot& slot : old)
      if (slot.Number != kNone) Add(slot.Key, slot.Number);
  }

  std::vector<TSlot> slots_;
  size_t mask_ = 0, count_ = 0;
  int shift_ = 64;
};

// The aggregates of a pivot by vertical node and column. A node is a
// vertical member path (node 0 the root, the grand total), a column a
// horizontal member path or the total column; each is numbered once, when
// first met, so the rows are added up by numbers, never by keys of text.
class TAggregates {
 public:
  static constexpr int32_t kTotalColumn = -1;

  TAggregates(size_t hDepth, size_t factCount) : hDepth_(hDepth), factCount_(factCount) {
    nodeParent_.push_back(-1);
    nodeMember_.push_back(-1);
    nodeHasCells_.push_back(false);
  }

  // The node of member under parent, made when new.
  int32_t Child(int32_t parent, int32_t member) {
    const auto [it, added] = children_.try_emplace(Pair(parent, member), int32_t(nodeParent_.size()));
    if (added) {
      nodeParent_.push_back(parent);
      nodeMember_.push_back(member);
      nodeHasCells_.push_back(false);
    }
    return it->second;
  }
  // The column of a horizontal path of hDepth members, made when new.
  int32_t Column(const int32_t* path) {
    const auto [it, added] = columns_.try_emplace(PathKey(path, hDepth_), ColumnCount());
    if (added) {
      columnPaths_.insert(columnPaths_.end(), path, path + hDepth_);
      ++columnCount_;
    }
    return it->second;
  }
  // The cell of a node and a column, made when new; its facts' accumulators
  // are at Facts(cell) until the next cell is made.
  int32_t Cell(int32_t node, int32_t column) {
    const auto [it, added] = cells_.try_emplace(Pair(node, column), cellCount_);
    if (added) {
      ++cellCount_;
      accumulators_.resize(accumulators_.size() + factCount_);
      nodeHasCells_[size_t(node)] = true;
    }
    return it->second;
  }
  TAccumulator* Facts(int32_t cell) { return accumulators_.data() + size_t(cell) * factCount_; }
  // The accumulators of a cell; null when no row reached it.
  const TAccumulator* Find(int32_t node, int32_t column) const {
    const auto found = cells_.find(Pair(node, column));
    return found == cells_.end() ? nullptr : accumulators_.data() + size_t(found->second) * factCount_;
  }

  int32_t NodeCount() const { return int32_t(nodeParent_.size()); }
  int32_t Parent(int32_t node) const { return nodeParent_[size_t(node)]; }
  int32_t Member(int32_t node) const { return nodeMember_[size_t(node)]; }
  bool HasCells(int32_t node) const { return nodeHasCells_[size_t(node)]; }
  int32_t ColumnCount() const { return columnCount_; }
  const int32_t* ColumnPath(int32_t column) const { return columnPaths_.data() + size_t(column) * hDepth_; }

 private:
  static uint64_t Pair(int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }

  size_t hDepth_, factCount_;
  std::vector<int32_t> nodeParent_, nodeMember_;
  std::vector<bool> nodeHasCells_;
  std::unordered_map<uint64_t, int32_t> children_;
  std::unordered_map<std::string, int32_t> columns_;
  std::vector<int32_t> columnPaths_;
  int32_t columnCount_ = 0;
  std::unordered_map<uint64_t, int32_t> cells_;
  int32_t cellCount_ = 0;
  std::vector<TAccumulator> accumulators_;
};

// The field types of dates and times in the rows.
constexpr int32_t kDateType = 9, kTimeType = 10, kDateTimeType = 11;
constexpr int32_t kTextType = 1, kWideTextType = 24;
constexpr int32_t kFloatType = 6, kCurrencyType = 7;

// A column the statement may name as it stands: letters, digits, "_".
bool IsPlainColumnName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string TextLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A sum to fifteen significant digits, the precision its text shows.
double SettledSum(double sum) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, sum, std::chars_format::general, 15);
  double settled = sum;
  std::from_chars(buffer, end, settled);
  return settled;
}

std::string ShortestNumber(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// ISO day of the week, Monday 1 to Sunday 7; day 0 was a Saturday.
int IsoDayOfWeek(int64_t day) { return int(((day + 5) % 7 + 7) % 7) + 1; }

// ISO week number: the week that holds the year's first Thursday is week 1.
int IsoWeek(int64_t day) {
  const int64_t thursday = day - IsoDayOfWeek(day) + 4;
  int year, month, dayOfMonth;
  DecodeDate(TDateTime(double(thursday)), year, month, dayOfMonth);
  const auto firstOfYear = int64_t(EncodeDate(year, 1, 1).Value());
  return int((thursday - firstOfYear) / 7) + 1;
}

// The member of a date-time under a split: its caption, and its value for
// the members' order. The parts are those the reporting database's date
// functions give (ISO weeks and week days, ten-day periods 1 to 3), so a
// split pivot equals its GROUP BY.
std::pair<std::string, Variant> SplitMember(double days, tdDimModifier modifier) {
  // Whole milliseconds first: a midnight kept a rounding short of itself
  // belongs to its own day, not the one before.
  const double exact = std::round(days * 86400000.0) / 86400000.0;
  const auto day = int64_t(std::floor(exact));
  int year, month, dayOfMonth, hour, minute, second, msec;
  DecodeDateTime(TDateTime(exact), year, month, dayOfMonth, hour, minute, second, msec);
  int part = 0;
  switch (modifier) {
    case dm_y_split:
      part = year;
      break;
    case dm_q_split:
      part = (month - 1) / 3 + 1;
      break;
    case dm_m_split:
      part = month;
      break;
    case dm_t_split:
      part = std::min(3, (dayOfMonth - 1) / 10 + 1);
      break;
    case dm_w_split:
      part = IsoWeek(day);
      break;
    case dm_dw_split:
      part = IsoDayOfWeek(day);
      break;
    case dm_d_split:
      part = dayOfMonth;
      break;
    case dm_hour_split:
      part = hour;
      break;
    case dm_min_split:
      part = minute;
      break;
    case dm_sec_split:
      part = second;
      break;
    case dm_date_split:
      return {FormatDateTime("yyyy-mm-dd", TDateTime(double(day))), Variant(double(day))};
    case dm_time_split: {
      const double time = exact - double(day);
      return {FormatDateTime("hh:nn:ss", TDateTime(time)), Variant(time)};
    }
    default:
      break;
  }
  return {std::to_string(part), Variant(double(part))};
}

bool IsDateSplit(tdDimModifier modifier) { return modifier != dm_none && modifier != dm_user; }

}  // namespace

struct TPivotCube::TImpl {
  std::vector<std::string> fieldNames;
  std::map<TDimKey, TDimColumn> dimColumns;  // built on demand
  std::vector<TFactColumn> factColumns;      // by rows' column
  std::vector<bool> columnIsDim, columnIsFact;
  TMemoryTable rows;  // the cube's own copy: its cursor walks the columns
  int32_t rowCount = 0;
  // Where each column's slot lies in a record, and its size.
  std::vector<size_t> slotOffsets, slotSizes;
  std::function<void()> idle;

  std::vector<TPivotDim> vertical, horizontal;
  std::vector<TPivotFact> facts;
  // Every dimension of the structure by field name, for the
  // value filters and the members the engine lists.
  std::vector<std::pair<std::string, TDimKey>> named;
  // Allowed member numbers per dimension; empty: all.
  std::map<TDimKey, std::vector<bool>> allowed;
  // The kept interval of values per rows' column.
  std::map<int, std::pair<double, double>> ranges;
  std::map<int, std::vector<double>> rangeValues;  // NaN: no value

  // Date-times are kept to the millisecond, so values and bounds compare in
  // whole milliseconds: a bound typed as a day fraction still meets its row.
  bool IsDateColumn(int column) const {
    const int32_t type = rows.FieldDefs()[size_t(column)].DataType;
    return type == kDateType || type == kTimeType || type == kDateTimeType;
  }
  static double InMilliseconds(double days) { return std::round(days * 86400000.0); }

  const std::vector<double>& RangeValues(int column) {
    auto [it, added] = rangeValues.try_emplace(column);
    if (!added) return it->second;
    ScopeFail unread([&] { rangeValues.erase(column); });
    rows.First();
    for (int32_t row = 0; rows.Next(); ++row) {
      Tick(row);
      const Variant v = rows.Value(column);
      double number = std::nan("");
      if (!v.IsNull()) try {
          number = IsDateColumn(column) ? InMilliseconds(v.AsDouble()) : v.AsDouble();
        } catch (const std::exception&) {
          // A text that is no number lies in no interval.
        }
      it->second.push_back(number);
    }
    return it->second;
  }

  int ColumnOf(const std::string& name) const {
    for (size_t i = 0; i < fieldNames.size(); ++i)
      if (SameText(fieldNames[i], name)) return static_cast<int>(i);
    return -1;
  }

  // A dimension of the structure by its field name, else a column of the rows.
  std::optional<TDimKey> KeyByName(const std::string& name) const {
    for (const auto& [field, key] : named)
      if (SameText(field, name)) return key;
    if (const int c = ColumnOf(name); c >= 0) return TDimKey{c, dm_none};
    return std::nullopt;
  }

  // A split needs a date or time column: a text or number has no parts.
  TDimKey KeyOf(int column, tdDimModifier modifier) const {
    return {column, IsDateColumn(column) && IsDateSplit(modifier) ? modifier : dm_none};
  }

  // The bytes of a row's slot of a column.
  std::string_view Slot(int32_t row, int column) const {
    return std::string_view(rows.Records())
        .substr(size_t(row) * size_t(rows.RecordSize()) + slotOffsets[size_t(column)], slotSizes[size_t(column)]);
  }

  // Lets the caller's idle hook run every few thousand rows of a long loop.
  void Tick(int32_t row) const {
    constexpr int32_t kRowsPerIdle = 8192;
    if (row % kRowsPerIdle == 0 && idle) idle();
  }

  TDimColumn& DimColumn(TDimKey key) {
    PrepareColumns({key}, {});
    return dimColumns[key];
  }

  TFactColumn& FactColumn(int column) {
    PrepareColumns({}, {column});
    return factColumns[size_t(column)];
  }

  // Reads the members of the dimensions and the values of the facts not
  // read yet, all in one pass over the rows: the records are wide, and each
  // pass brings every one of them in from memory.
  void PrepareColumns(const std::vector<TDimKey>& dimKeys, const std::vector<int>& factIndexes) {
    if (rowCount == 0) return;
    // A dimension's reading: a member is a function of its slot's bytes, so
    // each distinct slot is read as a value once, and a row repeating the
    // slot before it costs one comparison.
    struct TDimReading {
      TDimKey Key;
      TDimColumn* Dim = nullptr;
      std::unordered_map<std::string, int32_t> ByCaption;
      std::unordered_map<std::string_view, int32_t> BySlot;
      std::string_view LastSlot;
      int32_t LastMember = -1;
    };
    std::vector<TDimReading> dims;
    for (const TDimKey& key : dimKeys) {
      TDimColumn& dim = dimColumns[key];
      if (!dim.RowMembers.empty() ||
          std::any_of(dims.begin(), dims.end(), [&](const TDimReading& d) { return d.Dim == &dim; }))
        continue;
      dim.Name = fieldNames[size_t(key.Column)];
      dim.RowMembers.resize(size_t(rowCount));
      TDimReading& reading = dims.emplace_back();
      reading.Key = key;
      reading.Dim = &dim;
    }
    // Facts of floats are read from their slots; others as values.
    std::vector<std::pair<int, double*>> slotFacts, valueFacts;
    for (int column : factIndexes) {
      TFactColumn& fact = factColumns[size_t(column)];
      if (!fact.Values.empty()) continue;
      fact.Values.resize(size_t(rowCount));
      const int32_t type = rows.FieldDefs()[size_t(column)].DataType;
      (type == kFloatType || type == kCurrencyType ? slotFacts : valueFacts).emplace_back(column, fact.Values.data());
    }
    if (dims.empty() && slotFacts.empty() && valueFacts.empty()) return;
    // A pass cut short leaves nothing half read behind.
    ScopeFail unread([&] {
      for (TDimReading& d : dims) *d.Dim = TDimColumn{};
      for (const auto* facts : {&slotFacts, &valueFacts})
        for (const auto& [column, values] : *facts) factColumns[size_t(column)].Values.clear();
    });
    for (int32_t row = 0; row < rowCount; ++row) {
      Tick(row);
      bool positioned = false;
      auto position = [&] {
        if (!positioned) rows.SetRecNo(row + 1);
        positioned = true;
      };
      for (TDimReading& d : dims) {
        const std::string_view slot = Slot(row, d.Key.Column);
        if (d.LastMember < 0 || slot != d.LastSlot) {
          const auto found = d.BySlot.find(slot);
          if (found != d.BySlot.end()) {
            d.LastMember = found->second;
          } else {
            position();
            Variant v = rows.Value(d.Key.Column);
            std::string caption;
            if (!v.IsNull() && d.Key.Modifier != dm_none)
              std::tie(caption, v) = SplitMember(v.AsDouble(), d.Key.Modifier);
            else if (!v.IsNull())
              caption = v.AsString();
            const auto [it, added] = d.ByCaption.emplace(caption, static_cast<int32_t>(d.Dim->Captions.size()));
            if (added) {
              d.Dim->Captions.push_back(caption);
              d.Dim->Values.push_back(v);
            }
            d.LastMember = it->second;
            d.BySlot.emplace(slot, d.LastMember);
          }
          d.LastSlot = slot;
        }
        d.Dim->RowMembers[size_t(row)] = d.LastMember;
      }
      // The slot is the little-endian double itself; a slot of zeros, null, is 0.
      for (const auto& [column, values] : slotFacts) {
        const std::string_view slot = Slot(row, column);
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof bits; ++i) bits |= uint64_t(uint8_t(slot[i])) << (8 * i);
        values[row] = std::bit_cast<double>(bits);
      }
      for (const auto& [column, values] : valueFacts) {
        position();
        const Variant v = rows.Value(column);
        values[row] = v.IsNull() ? 0.0 : v.AsDouble();
      }
    }
  }

  // Member a before member b in the dimension's order: numbers by value,
  // texts by their bytes, the empty member first.
  static bool Before(const TDimColumn& dim, bool descending, int32_t a, int32_t b) {
    const Variant& x = dim.Values[size_t(a)];
    const Variant& y = dim.Values[size_t(b)];
    return descending ? (y <=> x) < 0 : (x <=> y) < 0;
  }

  double Result(const TPivotFact& fact, const TAccumulator& acc) const {
    switch (fact.Modifier) {
      case famCOUNT:
        return static_cast<double>(acc.Count);
      case famMIN:
        return acc.Min;
      case famMAX:
        return acc.Max;
      case famAVG:
        // The sum as it reads, so a binary and an exact sum divide alike.
        return SettledSum(acc.Sum) / static_cast<double>(acc.Count);
      default:
        break;
    }
    switch (fact.Aggregate) {
      case faMIN:
        return acc.Min;
      case faMAX:
        return acc.Max;
      case faLAST:
        return acc.Last;
      default:
        return acc.Sum;
    }
  }

  // The tree from the aggregates over the members of each level's dimension.
  void Assemble(tdCubeData& tree, const std::vector<TDimColumn*>& vDims, const std::vector<TDimColumn*>& hDims,
                const TAggregates& aggregates) {
    TImpl& m = *this;
    const size_t vDepth = m.vertical.size(), hDepth = m.horizontal.size();
    const bool totalColumn = hDepth > 0 && m.horizontal[0].Flags.Contains(dfTotal);
    // The columns in member order, level by level.
    std::vector<int32_t> columns(size_t(aggregates.ColumnCount()));
    for (size_t c = 0; c < columns.size(); ++c) columns[c] = int32_t(c);
    std::sort(columns.begin(), columns.end(), [&](int32_t x, int32_t y) {
      const int32_t* a = aggregates.ColumnPath(x);
      const int32_t* b = aggregates.ColumnPath(y);
      for (size_t i = 0; i < hDepth; ++i) {
        if (a[i] == b[i]) continue;
        return TImpl::Before(*hDims[i], m.horizontal[i].Flags.Contains(dfDesc), a[i], b[i]);
      }
      return false;
    });
    const size_t memberColumns = columns.size();
    if (totalColumn) columns.push_back(TAggregates::kTotalColumn);
    // Without horizontal dimensions there is one column, rows or not.
    constexpr int32_t kNoColumn = -2;
    if (hDepth == 0 && columns.empty()) columns.push_back(kNoColumn);
    const std::string totals = GetCubeConst(sCubeTotals);

    auto fill = [&](TCubeNode& node, int32_t id) {
      for (size_t c = 0; c < columns.size(); ++c) {
        TCubeCol* col = node.AddCol();
        const TAccumulator* accs = columns[c] == kNoColumn ? nullptr : aggregates.Find(id, columns[c]);
        for (size_t f = 0; f < m.facts.size(); ++f)
          col->FactValues().Add(accs && accs[f].Count > 0 ? PivotValueText(m.Result(m.facts[f], accs[f]))
                                                          : std::string());
        for (size_t level = 0; level < hDepth; ++level)
          col->Headers().Add(
              c < memberColumns ? hDims[level]->Captions[size_t(aggregates.ColumnPath(columns[c])[level])] : totals);
      }
    };
    // Whether every value of the node is zero or missing.
    auto allZero = [&](int32_t id) {
      for (int32_t column : columns) {
        const TAccumulator* accs = column == kNoColumn ? nullptr : aggregates.Find(id, column);
        if (accs == nullptr) continue;
        for (size_t f = 0; f < m.facts.size(); ++f)
          if (accs[f].Count > 0 && m.Result(m.facts[f], accs[f]) != 0) return false;
      }
      return true;
    };
    // The members under each node that rows reached.
    std::vector<std::vector<int32_t>> children(size_t(aggregates.NodeCount()));
    for (int32_t id = 1; id < aggregates.NodeCount(); ++id)
      if (aggregates.HasCells(id)) children[size_t(aggregates.Parent(id))].push_back(id);
    auto build = [&](auto&& self, TCubeNode& node, int32_t id, size_t level) -> void {
      fill(node, id);
      if (level >= vDepth) return;
      std::vector<int32_t>& under = children[size_t(id)];
      const TPivotDim& dim = m.vertical[level];
      std::sort(under.begin(), under.end(), [&](int32_t a, int32_t b) {
        return TImpl::Before(*vDims[level], dim.Flags.Contains(dfDesc), aggregates.Member(a), aggregates.Member(b));
      });
      for (int32_t child : under) {
        if (dim.Flags.Contains(dfExcludeZeros) && allZero(child)) continue;
        TCubeNode* added = node.AddChild();
        added->Key = added->Caption = vDims[level]->Captions[size_t(aggregates.Member(child))];
        self(self, *added, child, level + 1);
      }
    };
    TCubeNode& root = tree.Root();
    root.Caption = totals;
    build(build, root, 0, 0);
    tree.ColCount = static_cast<int32_t>(columns.size());
    tree.MarkCount = static_cast<int32_t>(hDepth);
  }
};

TPivotCube::TPivotCube() : impl_(std::make_unique<TImpl>()) {}
TPivotCube::~TPivotCube() = default;

void TPivotCube::LoadRows(const TMemoryTable& table) { LoadRows(TMemoryTable(table)); }

void TPivotCube::LoadRows(TMemoryTable&& table) {
  TImpl& m = *impl_;
  m.rows = std::move(table);
  const TMemoryTable& rows = m.rows;
  m.rowCount = rows.RecordCount();
  m.fieldNames.clear();
  m.slotOffsets.clear();
  m.slotSizes.clear();
  size_t offset = 0;
  for (const TMemFieldDef& def : rows.FieldDefs()) {
    m.fieldNames.push_back(def.Name);
    m.slotOffsets.push_back(offset);
    m.slotSizes.push_back(size_t(rows.SlotSize(int32_t(m.slotSizes.size()))));
    offset += m.slotSizes.back();
  }
  m.dimColumns.clear();
  m.named.clear();
  m.allowed.clear();
  m.factColumns.assign(m.fieldNames.size(), {});
  m.rangeValues.clear();
  m.ranges.clear();
}

void TPivotCube::Define(ICubeStruct& structure) {
  TImpl& m = *impl_;
  m.vertical.clear();
  m.horizontal.clear();
  m.facts.clear();
  m.named.clear();
  auto column = [&](ICubeField& field) {
    const std::string src = field.GetSrcName();
    const int c = m.ColumnOf(src.empty() ? field.GetFieldName() : src);
    if (c < 0)
      throw Exception(Format(GetCubeConst(12), {TVarRec(src.empty() ? std::string(field.GetFieldName()) : src)}));
    return c;
  };
  IPtr<ICubeDims> dims = structure.GetDims();
  struct TPlaced {
    int32_t Position;
    TPivotDim Dim;
  };
  std::vector<TPlaced> rows, cols;
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    const tdDimAxis axis = dim->GetDimAxis();
    if (axis != daVertDim && axis != daHorDim) {
      // A dimension outside the pivot may still filter or list its values.
      const std::string src = dim->GetSrcName();
      if (const int c = m.ColumnOf(src.empty() ? dim->GetFieldName() : src); c >= 0)
        m.named.emplace_back(dim->GetFieldName(), m.KeyOf(c, dim->GetDimModifier()));
      continue;
    }
    const TDimKey key = m.KeyOf(column(*dim), dim->GetDimModifier());
    m.named.emplace_back(dim->GetFieldName(), key);
    (axis == daVertDim ? rows : cols).push_back({dim->GetPosition(), {key, dim->GetDimFlags()}});
  }
  auto byPosition = [](const TPlaced& a, const TPlaced& b) { return a.Position < b.Position; };
  std::stable_sort(rows.begin(), rows.end(), byPosition);
  std::stable_sort(cols.begin(), cols.end(), byPosition);
  auto depth = [](int32_t drill, size_t count) {
    return drill < 0 ? count : std::min(count, static_cast<size_t>(drill));
  };
  rows.resize(depth(structure.GetvDrillDown(), rows.size()), TPlaced{});
  cols.resize(depth(structure.GethDrillDown(), cols.size()), TPlaced{});
  for (const TPlaced& p : rows) m.vertical.push_back(p.Dim);
  for (const TPlaced& p : cols) m.horizontal.push_back(p.Dim);
  IPtr<ICubeFacts> facts = structure.GetFacts();
  for (int32_t i = 0; i < facts->Count(); ++i) {
    IPtr<ICubeFact> fact = facts->GetFact(i);
    if (!fact->GetVisible()) continue;
    m.facts.push_back({column(*fact), fact->GetAggrID(), fact->GetModifier()});
  }
}

void TPivotCube::SetValueFilters(const TCubeDimValues& filters) {
  TImpl& m = *impl_;
  m.allowed.clear();
  for (int i = 0; i < filters.Count(); ++i) {
    const TCubeDimValue* filter = filters.Item(i);
    if (filter->GetValues()->Count() == 0) continue;
    const std::optional<TDimKey> key = m.KeyByName(filter->FDimName);
    if (!key) continue;
    const TDimColumn& dim = m.DimColumn(*key);
    std::vector<bool> allowed(dim.Captions.size(), false);
    for (size_t member = 0; member < dim.Captions.size(); ++member)
      allowed[member] = filter->GetValues()->IndexOf(dim.Captions[member]) >= 0;
    m.allowed[*key] = std::move(allowed);
  }
}

std::vector<std::pair<std::string, std::vector<std::string>>> TPivotCube::DimensionMembers() const {
  TImpl& m = *impl_;
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& [name, key] : m.named) {
    const TDimColumn& dim = m.DimColumn(key);
    std::vector<int32_t> order(dim.Captions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return TImpl::Before(dim, false, a, b); });
    std::vector<std::string> captions;
    for (int32_t member : order) captions.push_back(dim.Captions[size_t(member)]);
    out.emplace_back(name, std::move(captions));
  }
  return out;
}

bool TPivotCube::BuildTreeInDatabase(TVQ7dbSQL& db, const std::string& view, tdCubeData& tree) const {
  TImpl& m = *impl_;
  const auto type = [&](int column) { return m.rows.FieldDefs()[size_t(column)].DataType; };
  const auto isText = [&](int column) { return type(column) == kTextType || type(column) == kWideTextType; };
  std::vector<int> dimColumns;
  for (const TPivotDim& d : m.vertical) dimColumns.push_back(d.Key.Column);
  for (const TPivotDim& d : m.horizontal) dimColumns.push_back(d.Key.Column);
  for (int c : dimColumns)
    if (!isText(c) || !IsPlainColumnName(m.fieldNames[size_t(c)])) return false;
  // A split is made from the rows: the statement groups whole values only.
  for (const TPivotDim& d : m.vertical)
    if (d.Key.Modifier != dm_none) return false;
  for (const TPivotDim& d : m.horizontal)
    if (d.Key.Modifier != dm_none) return false;
  for (const TPivotFact& f : m.facts) {
    const bool modified =
        f.Modifier == famCOUNT || f.Modifier == famMIN || f.Modifier == famMAX || f.Modifier == famAVG;
    if ((f.Aggregate == faLAST && !modified) || !IsPlainColumnName(m.fieldNames[size_t(f.Column)])) return false;
  }
  std::vector<std::string> conditions;
  for (const auto& [key, allowed] : m.allowed) {
    const int column = key.Column;
    if (key.Modifier != dm_none || !isText(column) || !IsPlainColumnName(m.fieldNames[size_t(column)])) return false;
    const TDimColumn& dim = m.DimColumn(key);
    std::string list;
    for (size_t member = 0; member < allowed.size(); ++member)
      if (allowed[member]) list += (list.empty() ? "" : ", ") + TextLiteral(dim.Captions[member]);
    conditions.push_back(list.empty() ? std::string("1 = 0")
                                      : "coalesce(" + m.fieldNames[size_t(column)] + ", '') in (" + list + ")");
  }
  for (const auto& [column, interval] : m.ranges) {
    const std::string& name = m.fieldNames[size_t(column)];
    if (!IsPlainColumnName(name)) return false;
    if (m.IsDateColumn(column)) {
      // Bounds of whole seconds only: the dialect's date-time literals have no milliseconds.
      for (double bound : {interval.first, interval.second})
        if (std::fmod(TImpl::InMilliseconds(bound), 1000.0) != 0) return false;
      conditions.push_back(name + " >= " + db.FormatQueryFieldValue(TFieldType::ftDateTime, TVarRec(interval.first)));
      conditions.push_back(name + " <= " + db.FormatQueryFieldValue(TFieldType::ftDateTime, TVarRec(interval.second)));
    } else if (type(column) == kTextType || type(column) == kWideTextType) {
      return false;
    } else {
      conditions.push_back(name + " >= " + ShortestNumber(interval.first));
      conditions.push_back(name + " <= " + ShortestNumber(interval.second));
    }
  }

  const size_t vDepth = m.vertical.size(), hDepth = m.horizontal.size();
  const bool totalColumn = hDepth > 0 && m.horizontal[0].Flags.Contains(dfTotal);
  // The rows are aggregated once by their leaf keys; the grouping sets then
  // add up those few leaves, as exactly, so the statement costs about what
  // the leaf grouping does.
  std::vector<std::string> dims, leafDims;
  for (size_t i = 0; i < dimColumns.size(); ++i) {
    leafDims.push_back("coalesce(" + m.fieldNames[size_t(dimColumns[i])] + ", '') as d" + std::to_string(i));
    dims.push_back("d" + std::to_string(i));
  }
  std::string leaf = "select ";
  for (const std::string& d : leafDims) leaf += d + ", ";
  leaf += "count(*) as n";
  for (size_t f = 0; f < m.facts.size(); ++f) {
    const std::string value = "coalesce(" + m.fieldNames[size_t(m.facts[f].Column)] + ", 0)";
    const std::string n = std::to_string(f);
    leaf += ", " + std::string(AggregateOf(m.facts[f])) + "(" + value + ") as f" + n;
  }
  leaf += " from " + view;
  for (size_t i = 0; i < conditions.size(); ++i) leaf += (i == 0 ? " where " : " and ") + conditions[i];
  if (!dims.empty()) {
    leaf += " group by ";
    for (size_t i = 0; i < dimColumns.size(); ++i)
      leaf += (i ? ", " : "") + std::string("coalesce(") + m.fieldNames[size_t(dimColumns[i])] + ", '')";
  }
  std::string select = "select ";
  for (const std::string& d : dims) select += d + ", grouping(" + d + "), ";
  select += "cast(sum(n) as bigint)";
  for (size_t f = 0; f < m.facts.size(); ++f) {
    const std::string n = std::to_string(f);
    select += ", " + std::string(AggregateOf(m.facts[f])) + "(f" + n + ")";
  }
  // One grouping set per vertical prefix with the whole horizontal path, and
  // with none of it for the total column.
  std::vector<std::string> sets;
  for (size_t k = 0; k <= vDepth; ++k)
    for (bool total : {false, true}) {
      if (total && !totalColumn) continue;
      std::string set;
      for (size_t i = 0; i < k; ++i) set += (set.empty() ? "" : ", ") + dims[i];
      if (!total)
        for (size_t i = 0; i < hDepth; ++i) set += (set.empty() ? "" : ", ") + dims[vDepth + i];
      sets.push_back("(" + set + ")");
    }
  std::string text = select + " from (" + leaf + ") leaves group by grouping sets (";
  for (size_t i = 0; i < sets.size(); ++i) text += (i ? ", " : "") + sets[i];
  text += ")";

  std::unique_ptr<TDataSet> rows = db.ExecuteSQL(text, 0);
  if (!rows) throw Exception("The pivot statement answered no rows.");
  // The members as the rows give them, numbered as they come.
  std::vector<TDimColumn> members(dims.size());
  std::vector<std::unordered_map<std::string, int32_t>> numbers(dims.size());
  TAggregates aggregates(hDepth, m.facts.size());
  std::vector<int32_t> path(dims.size());
  const size_t perDim = 2, firstFact = dims.size() * perDim + 1;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    size_t vLength = 0;
    bool total = false;
    for (size_t i = 0; i < dims.size(); ++i) {
      const bool grouped = rows->Fields(int(i * perDim + 1)).AsInteger() != 0;
      if (grouped) {
        if (i >= vDepth) total = true;
        continue;
      }
      if (i < vDepth) ++vLength;
      const std::string caption = rows->Fields(int(i * perDim)).AsString();
      auto [it, added] = numbers[i].emplace(caption, int32_t(members[i].Captions.size()));
      if (added) {
        members[i].Captions.push_back(caption);
        members[i].Values.push_back(Variant(caption));
      }
      path[i] = it->second;
    }
    int32_t node = 0;
    for (size_t i = 0; i < vLength; ++i) node = aggregates.Child(node, path[i]);
    const int32_t column = total ? TAggregates::kTotalColumn : aggregates.Column(path.data() + vDepth);
    TAccumulator* accs = aggregates.Facts(aggregates.Cell(node, column));
    const int64_t count = rows->Fields(int(dims.size() * perDim)).AsLargeInt();
    for (size_t f = 0; f < m.facts.size(); ++f) {
      TAccumulator& a = accs[f];
      a.Count = count;
      const double value = rows->Fields(int(firstFact + f)).AsFloat();
      a.Sum = a.Min = a.Max = value;  // the one the fact's result reads
    }
  }
  std::vector<TDimColumn*> vDims, hDims;
  for (size_t i = 0; i < dims.size(); ++i) (i < vDepth ? vDims : hDims).push_back(&members[i]);
  tree.Clear();
  m.Assemble(tree, vDims, hDims, aggregates);
  return true;
}

void TPivotCube::SetRangeFilter(const std::string& field, double from, double to) {
  TImpl& m = *impl_;
  // A split dimension's range bounds the dates it is made from.
  const std::optional<TDimKey> key = m.KeyByName(field);
  if (!key) throw Exception(Format(GetCubeConst(12), {TVarRec(field)}));
  m.ranges[key->Column] = {from, to};
}

void TPivotCube::ClearRangeFilters() { impl_->ranges.clear(); }

void TPivotCube::SetIdle(std::function<void()> idle) { impl_->idle = std::move(idle); }

void TPivotCube::BuildTree(tdCubeData& tree) const {
  TImpl& m = *impl_;
  tree.Clear();
  const size_t vDepth = m.vertical.size(), hDepth = m.horizontal.size();
  std::vector<TDimKey> dimKeys;
  for (const std::vector<TPivotDim>* axis : {&m.vertical, &m.horizontal})
    for (const TPivotDim& d : *axis) dimKeys.push_back(d.Key);
  for (const auto& [key, allowed] : m.allowed) dimKeys.push_back(key);
  std::vector<int> factIndexes;
  for (const TPivotFact& f : m.facts) factIndexes.push_back(f.Column);
  m.PrepareColumns(dimKeys, factIndexes);
  std::vector<TDimColumn*> vDims, hDims;
  for (const TPivotDim& d : m.vertical) vDims.push_back(&m.DimColumn(d.Key));
  for (const TPivotDim& d : m.horizontal) hDims.push_back(&m.DimColumn(d.Key));
  std::vector<TFactColumn*> factColumns;
  for (const TPivotFact& f : m.facts) factColumns.push_back(&m.FactColumn(f.Column));
  std::vector<std::pair<const std::vector<bool>*, const TDimColumn*>> filters;
  for (const auto& [key, allowed] : m.allowed) filters.emplace_back(&allowed, &m.DimColumn(key));
  struct TRange {
    const std::vector<double>* Values;
    double From, To;
  };
  std::vector<TRange> ranges;
  for (const auto& [column, interval] : m.ranges) {
    const bool dates = m.IsDateColumn(column);
    ranges.push_back({&m.RangeValues(column), dates ? TImpl::InMilliseconds(interval.first) : interval.first,
                      dates ? TImpl::InMilliseconds(interval.second) : interval.second});
  }
  const bool totalColumn = hDepth > 0 && m.horizontal[0].Flags.Contains(dfTotal);

  // Each distinct path of members through all the pivot's dimensions (a
  // combination) is numbered once, with the cells it adds to: every
  // vertical prefix under its column and under the total column. A row then
  // costs one look-up of its combination, packed into a number when the
  // member counts allow.
  const size_t dimCount = vDepth + hDepth;
  std::vector<const int32_t*> rowMembers;
  std::vector<uint64_t> radix;
  uint64_t span = 1;
  bool packed = true;
  for (const std::vector<TDimColumn*>* dims : {&vDims, &hDims})
    for (const TDimColumn* dim : *dims) {
      rowMembers.push_back(dim->RowMembers.data());
      radix.push_back(std::max<uint64_t>(1, dim->Captions.size()));
      packed = packed && span <= UINT64_MAX / radix.back();
      if (packed) span *= radix.back();
    }
  const size_t factCount = m.facts.size();
  std::vector<const double*> factValues;
  for (const TFactColumn* f : factColumns) factValues.push_back(f->Values.data());
  TAggregates aggregates(hDepth, factCount);
  const size_t cellsPerCombination = (vDepth + 1) * (totalColumn ? 2 : 1);
  std::vector<int32_t> combinationCells;
  // Packed keys of a span no larger than the rows index an array; others a hash.
  const bool dense = packed && span <= std::max<uint64_t>(65536, uint64_t(m.rowCount));
  std::vector<int32_t> denseCombinations(dense ? size_t(span) : 0, TNumberIndex::kNone);
  TNumberIndex packedCombinations;
  std::unordered_map<std::string, int32_t> pathCombinations;
  std::vector<int32_t> path(dimCount);
  auto addCombination = [&] {
    const auto combination = int32_t(combinationCells.size() / cellsPerCombination);
    const int32_t column = aggregates.Column(path.data() + vDepth);
    int32_t node = 0;
    for (size_t level = 0;; ++level) {
      combinationCells.push_back(aggregates.Cell(node, column));
      if (totalColumn) combinationCells.push_back(aggregates.Cell(node, TAggregates::kTotalColumn));
      if (level == vDepth) break;
      node = aggregates.Child(node, path[level]);
    }
    return combination;
  };
  uint64_t lastKey = 0;
  int32_t lastCombination = -1;
  for (int32_t row = 0; row < m.rowCount; ++row) {
    m.Tick(row);
    bool kept = true;
    for (const auto& [allowed, dim] : filters) kept = kept && (*allowed)[size_t(dim->RowMembers[size_t(row)])];
    // A NaN compares false both ways, so a row without a value goes too.
    for (const TRange& r : ranges)
      kept = kept && (*r.Values)[size_t(row)] >= r.From && (*r.Values)[size_t(row)] <= r.To;
    if (!kept) continue;
    int32_t combination;
    if (packed) {
      uint64_t key = 0;
      for (size_t i = 0; i < dimCount; ++i) key = key * radix[i] + uint64_t(rowMembers[i][row]);
      if (key == lastKey && lastCombination >= 0) {
        combination = lastCombination;
      } else {
        combination = dense ? denseCombinations[size_t(key)] : packedCombinations.Find(key);
        if (combination == TNumberIndex::kNone) {
          for (size_t i = 0; i < dimCount; ++i) path[i] = rowMembers[i][row];
          combination = addCombination();
          if (dense)
            denseCombinations[size_t(key)] = combination;
          else
            packedCombinations.Add(key, combination);
        }
        lastKey = key;
        lastCombination = combination;
      }
    } else {
      for (size_t i = 0; i < dimCount; ++i) path[i] = rowMembers[i][row];
      const auto found = pathCombinations.find(PathKey(path.data(), dimCount));
      combination = found != pathCombinations.end()
                        ? found->second
                        : pathCombinations.emplace(PathKey(path.data(), dimCount), addCombination()).first->second;
    }
    const int32_t* cells = combinationCells.data() + size_t(combination) * cellsPerCombination;
    for (size_t c = 0; c < cellsPerCombination; ++c) {
      TAccumulator* accs = aggregates.Facts(cells[c]);
      for (size_t f = 0; f < factCount; ++f) accs[f].Add(factValues[f][row]);
    }
  }

  m.Assemble(tree, vDims, hDims, aggregates);
}

}  // namespace vq
