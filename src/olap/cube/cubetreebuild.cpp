#include "olap/cube/cubetreebuild.h"

#include <cmath>
#include <set>

#include "olap/cube/cryptstream.h"
#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/rowsettext.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The column of the field; a field the rows lack raises.
int ColumnOf(const TMemoryTable& rows, const std::string& field) {
  for (size_t f = 0; f < rows.FieldDefs().size(); ++f)
    if (SameText(rows.FieldDefs()[f].Name, field)) return int(f);
  throw Exception(Format("Field '%s' not found.", {field}));
}

// The members chosen for the field, kept within those already chosen for it.
void KeepMembers(const std::string& field, TStringList& chosen, TCubeDimValues& values) {
  TCubeDimValue* value = values.FindByName(field);
  if (value != nullptr && value->GetValues()->Count() > 0) {
    TStringList both;
    for (int32_t k = 0; k < chosen.Count(); ++k)
      if (value->GetValues()->IndexOf(chosen[k]) >= 0) both.Add(chosen[k]);
    chosen.Assign(&both);
  }
  // Nothing matches: a member no row has keeps every row out.
  if (chosen.Count() == 0) chosen.Add(std::string(1, '\0'));
  if (value == nullptr) {
    value = values.Add();
    value->FDimName = field;
  }
  value->SetValues(&chosen);
}

// A dictionary item's patterns choose among the members the rows have.
void ChooseMembers(const TOLAPDictFilterItem& dict, TMemoryTable& rows, TCubeDimValues& values) {
  TStringList* patterns = dict.GetSelectedItems();
  if (patterns == nullptr || patterns->Count() == 0) return;
  const int column = ColumnOf(rows, dict.FFieldName);
  std::set<std::string> members;
  for (rows.First(); rows.Next();) members.insert(rows.Value(column).AsString());
  TStringList chosen;
  for (const std::string& m : members)
    for (int32_t p = 0; p < patterns->Count(); ++p)
      if (LikePattern(m, (*patterns)[p])) {
        chosen.Add(m);
        break;
      }
  KeepMembers(dict.FFieldName, chosen, values);
}

// The members a value item names, as the engine's value filter takes them.
void ChooseValues(const std::string& field, const TStringList& named, TMemoryTable& rows, TCubeDimValues& values) {
  if (named.Count() == 0) return;
  ColumnOf(rows, field);
  TStringList chosen(named);
  KeepMembers(field, chosen, values);
}

TStringList OneLine(const std::string& value) {
  TStringList list;
  if (!value.empty()) list.Add(value);
  return list;
}

void NarrowByRange(TPivotCube& pivot, const TRangeFilterItem& item) {
  double from = 0, to = 0;
  if (item.Bounds(from, to)) pivot.SetRangeFilter(item.FFieldName, from, to);
}

}  // namespace

bool LikePattern(const std::string& textIn, const std::string& patternIn) {
  const std::string text = UpperCase(textIn), pattern = UpperCase(patternIn);
  // The last "%" is retried, never every one.
  size_t t = 0, p = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
      ++t, ++p;
    } else if (p < pattern.size() && pattern[p] == '%') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

TFilterItem* NarrowByFilterItems(TPivotCube& pivot, const TFilterItems& items, TCubeDimValues& values,
                                 TMemoryTable& rows) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    TFilterItem* item = items.FilterItem(i);
    if (item == nullptr) continue;
    if (auto* d = ObjectAs<TDateFilterItem>(item))
      pivot.SetRangeFilter(d->FFieldName, std::floor(d->FStartDate.Value()), std::floor(d->FEndDate.Value()));
    else if (auto* dt = ObjectAs<TDateTimeFilterItem>(item))
      pivot.SetRangeFilter(dt->FFieldName, dt->FStartDateTime.Value(), dt->FEndDateTime.Value());
    else if (auto* t = ObjectAs<TTimeFilterItem>(item))
      pivot.SetRangeFilter(t->FFieldName, t->FStartTime.Value(), t->FEndTime.Value());
    else if (auto* ri = ObjectAs<TRangeIntFilterItem>(item))
      pivot.SetRangeFilter(ri->FFieldName, double(ri->FStartValue), double(ri->FEndValue));
    else if (auto* rf = ObjectAs<TRangeFloatFilterItem>(item))
      pivot.SetRangeFilter(rf->FFieldName, rf->FStartValue, rf->FEndValue);
    else if (auto* r = ObjectAs<TRangeFilterItem>(item))
      NarrowByRange(pivot, *r);
    else if (auto* dict = ObjectAs<TOLAPDictFilterItem>(item))
      ChooseMembers(*dict, rows, values);
    else if (auto* one = ObjectAs<TNewDictFilterItem>(item))
      ChooseValues(one->FFieldName, OneLine(one->FValue), rows, values);
    else if (auto* misc = ObjectAs<TMiscFilterItem>(item))
      ChooseValues(misc->FFieldName, OneLine(misc->FValue), rows, values);
    else if (auto* list = ObjectAs<TMiscSQLFilterItem>(item)) {
      TStringList named;
      list->Values(named);
      ChooseValues(list->FFieldName, named, rows, values);
    } else if (!ObjectAs<TCheckBoxFilterItem>(item))
      return item;
  }
  return nullptr;
}

std::string BuildCubeTreeText(const TCubeBuildRequest& request) {
  TMemoryTable rows;
  LoadCubeDataFile(request.DataFile, rows);
  tdCubeStruct structure;
  structure.LoadFromRequiredText(request.CubeStruct);
  TCubeDimValues values;
  TMemoryStream valueBytes;
  StringToStream(valueBytes, request.FilteredValues);
  values.LoadFromStream(valueBytes);
  TFilterItems filters;
  if (!request.FilterItems.empty()) filters.LoadFromString(request.FilterItems, &structure);
  TPivotCube pivot;
  pivot.LoadRows(rows);
  pivot.Define(structure);
  if (TFilterItem* item = NarrowByFilterItems(pivot, filters, values, rows))
    throw Exception(Format("The filter of %s (%s) can not narrow the cube's rows",
                           {item->FFieldName, std::string(item->ClassName())}));
  pivot.SetValueFilters(values);
  tdCubeData tree;
  pivot.BuildTree(tree);
  TMemoryStream out;
  tree.SaveToStream(out);
  return ReadAllAsString(out);
}

}  // namespace vq
