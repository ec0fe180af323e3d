// Field descriptions of cube fields: which column carries a field, of what
// data type and value kind, reached through which reference links; the
// input of the query generator. Link paths are 3-byte steps: a collection
// number (b0 + 256*b1) and b2, 255 for the collection itself, otherwise the
// link number in that collection (the link's ident is number*256 + b2).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/olap/olapfields.h"
#include "olap/sql/sqlvalueformatter.h"

namespace vq {

struct TPropInfo;
class TReferentCollection;
class Tvq7OlapCube;

// The class library's field data types by number; the numbers are what the
// query generator compares.
namespace fdt {
inline constexpr uint8_t None = 0, String = 1, Integer = 3, Boolean = 5, Float = 6, Currency = 7, Date = 9, Time = 10,
                         DateTime = 11;
}

// The number of a field data type name ("ftInteger"); -1 when unknown.
int FieldDataTypeByName(std::string_view name);

// Kinds of descriptions.
enum TFieldInfoKind : uint8_t {
  fikUnresolved = 0,
  fikExternal = 1,     // external source or check-table column
  fikProperty = 2,     // a property of the path's collection
  fikLinked = 3,       // read through a link, or a calculated fact
  fikConstant = 4,     // fcmDefValued
  fikIdent = 5,        // the item ident
  fikBeforeGroup = 6,  // calculated in the rows
};

struct TFieldInfo {
  std::string CubeName;
  bool Mapping = false;
  std::string Name;
  std::string Alias;
  std::string KeyPath;
  std::string Path;
  Tvq7OlapCubeField* Field = nullptr;
  int16_t Size = 0;
  uint8_t Kind = fikUnresolved;
  uint8_t DataType = fdt::None;
  TFieldSubType SubType = sftString;
  int32_t DefValue = 0;
  TFieldFilterMode FilterType = ffmNone;
  int32_t FilterMin = 0;
  int32_t FilterMax = 0;
  std::string ValueList;
  const TPropInfo* Prop = nullptr;
  const TPropInfo* LinkedProp = nullptr;
  const TPropInfo* CheckBoxProp = nullptr;
  std::string TypeName;
  TReferentCollection* LinkedCollection = nullptr;
  // The collection whose items the field's values are (their idents): the
  // path's own for "Ident", the linked one for a link's "Ident"; else none.
  TReferentCollection* MemberCollection = nullptr;
};

// Descriptions keyed by key path + upper-cased name (+ "+" for a time split),
// compared without regard to case; the list owns them.
class TFieldInfos {
 public:
  void Add(const std::string& key, std::unique_ptr<TFieldInfo> info);
  TFieldInfo* Get(int32_t index) const;
  int32_t Count() const { return int32_t(items_.size()); }
  const std::string& Key(int32_t index) const { return items_[size_t(index)].first; }
  void Clear() { items_.clear(); }
  int32_t IndexOf(const std::string& key) const;
  // The index of the key of the field's key path and resolved name; -1 when absent.
  int32_t KeyIndexOf(const Tvq7OlapCubeField* field) const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TFieldInfo>>> items_;
};

// The text followed by zero bytes up to a multiple of 3 characters.
std::string PadPath(std::string_view path);
// The list key of a field.
std::string FieldInfoKey(const Tvq7OlapCubeField* field);
// The collection a step leads to: the number itself for b2 255, else the
// target of the link number*256 + b2 of collection 1, 0 without one.
int32_t StepTarget(int32_t collection, uint8_t b2);
// Data type, sub type and size of a property (subType unchanged where the
// type does not decide it).
void TypeFromPropInfo(const TPropInfo* prop, bool mapping, uint8_t& dataType, TFieldSubType& subType, int16_t& size);
uint8_t DataTypeOfSubType(TFieldSubType subType);
void FillFieldInfo(Tvq7OlapCube* cube, TFieldInfo& info, Tvq7OlapCubeField* field);
// The descriptions of the cube's fields; names, when not empty, limits them
// to those system names.
void BuildFieldInfos(Tvq7OlapCube* cube, TFieldInfos* infos, bool allFields,
                     const std::vector<std::string>* names = nullptr);

}  // namespace vq
