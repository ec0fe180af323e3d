#include "olap/cube/fieldinfos.h"

#include <algorithm>
#include <array>

#include "domain/meta/reftables.h"
#include "domain/model/codespaces.h"
#include "domain/model/namedclassifier.h"
#include "domain/olap/olapitems.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

bool TypeIs(const TPropInfo* prop, std::string_view name) {
  return prop->PropType && SameText(prop->PropType->Name, name);
}

// The target collection of the last step of a key path; 0 when it has none.
int32_t KeyPathTarget(const std::string& keyPath, int32_t& number) {
  number = 0;
  if (keyPath.empty() || keyPath.size() % 3 != 0) return 0;
  const auto* step = reinterpret_cast<const uint8_t*>(keyPath.data() + keyPath.size() - 3);
  number = step[0] + 256 * step[1];
  return StepTarget(number, step[2]);
}

bool IsUnlistedCalculation(const TFieldInfo& info, Tvq7OlapCube* cube) {
  const Tvq7OlapCubeField* field = info.Field;
  if (!field->IsCalculated() || field->FAxis != daFact) return false;
  if (field->FCalculationType == fcmDoFormula) return Trim(field->GetFactFormula()->Text()).empty();
  if (field->FCalculationType == fcmDivision) return false;
  return cube->GetFields()->FindByIdent(field->FFactSrcFact) == nullptr;
}

}  // namespace

int FieldDataTypeByName(std::string_view name) {
  for (size_t i = 0; i < kFieldTypeNames.size(); ++i)
    if (SameText(kFieldTypeNames[i], name)) return int(i);
  return -1;
}

void TFieldInfos::Add(const std::string& key, std::unique_ptr<TFieldInfo> info) {
  items_.emplace_back(key, std::move(info));
}

TFieldInfo* TFieldInfos::Get(int32_t index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].second.get() : nullptr;
}

int32_t TFieldInfos::IndexOf(const std::string& key) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(items_[size_t(i)].first, key)) return i;
  return -1;
}

int32_t TFieldInfos::KeyIndexOf(const Tvq7OlapCubeField* field) const {
  return IndexOf(PadPath(field->GetKeyLinkPath()) + UpperCase(field->GetFieldName()));
}

std::string PadPath(std::string_view path) {
  std::string padded(path);
  if (padded.size() % 3 != 0) padded.append(3 - padded.size() % 3, '\0');
  return padded;
}

std::string FieldInfoKey(const Tvq7OlapCubeField* field) {
  std::string key = PadPath(field->GetKeyLinkPath()) + UpperCase(field->GetFieldName());
  if (field->FDimModifier == dm_time_split) key += "+";
  return key;
}

int32_t StepTarget(int32_t collection, uint8_t b2) {
  if (b2 == 255) return collection;
  auto* links = ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo));
  auto* link = links ? ObjectAs<TRefLink>(links->Find(MakeRefLinkIdent(collection, b2))) : nullptr;
  return link ? link->FLinkTable : 0;
}

void TypeFromPropInfo(const TPropInfo* prop, bool mapping, uint8_t& dataType, TFieldSubType& subType, int16_t& size) {
  size = 0;
  switch (prop->Kind) {
    case tkInteger:
      if (TypeIs(prop, "TPercent")) {
        dataType = fdt::Float;
        subType = sftPercent;
      } else {
        dataType = fdt::Integer;
      }
      return;
    case tkChar:
    case tkString:
    case tkLString:
      dataType = fdt::String;
      subType = sftString;
      size = 255;
      return;
    case tkEnumeration:
      dataType = mapping ? fdt::String : fdt::Integer;
      subType = sftEnum;
      size = mapping ? 40 : 0;
      return;
    case tkFloat:
      if (TypeIs(prop, "TDateTime")) {
        dataType = fdt::DateTime;
        subType = sftDateTime;
      } else {
        dataType = fdt::Float;
      }
      return;
    case tkInt64:
      if (TypeIs(prop, "TMoney") || TypeIs(prop, "TPriceValue") || TypeIs(prop, "TPriceValueMain")) {
        dataType = fdt::Currency;
        subType = sftMoney;
      } else if (TypeIs(prop, "TRate")) {
        dataType = fdt::Currency;
        subType = sftRate;
      } else {
        dataType = fdt::Float;
        if (TypeIs(prop, "TQuantity")) subType = sftQuantity;
        if (TypeIs(prop, "TWeight")) subType = sftWeight;
      }
      return;
    default:
      dataType = fdt::None;
      subType = sftString;
      return;
  }
}

uint8_t DataTypeOfSubType(TFieldSubType subType) {
  static constexpr uint8_t kTypes[] = {fdt::String,   fdt::Float,   fdt::Float,   fdt::Currency, fdt::Float,
                                       fdt::DateTime, fdt::Date,    fdt::Time,    fdt::Float,    fdt::Currency,
                                       fdt::String,   fdt::Boolean, fdt::Integer, fdt::Float,    fdt::String};
  const size_t at = size_t(subType);
  return at < std::size(kTypes) ? kTypes[at] : fdt::None;
}

void FillFieldInfo(Tvq7OlapCube* cube, TFieldInfo& info, Tvq7OlapCubeField* field) {
  info = TFieldInfo{};
  info.CubeName = cube ? cube->FName.Value() : std::string();
  info.Mapping = cube && !cube->FFlags.Contains(cfNoAutoMapping);
  info.Field = field;
  if (field == nullptr || field->FFlags.Contains(tfIgnored) || field->GetSysFieldName().Value().empty()) return;
  info.Name = field->GetFieldName();
  info.Alias = field->FDimModifier != dm_none ? field->GetDataAlias() : field->GetSysFieldName().Value();
  info.DefValue = field->FDefValue;
  info.FilterType = field->FFilterType;
  info.FilterMin = int32_t(field->GetFltMinValue());
  info.FilterMax = int32_t(field->GetFltMaxValue());
  info.ValueList = field->FFltValueList;
  info.KeyPath = PadPath(field->GetKeyLinkPath());
  info.Path = PadPath(field->FLinkPath);

  if (field->FCalculationType == fcmExtSource) {
    info.Kind = fikExternal;
    if (const int type = FieldDataTypeByName(field->FOtherSourceType); type >= 0) info.DataType = uint8_t(type);
    return;
  }
  if (field->FCalculationType == fcmDefValued) {
    info.Kind = fikConstant;
    info.DataType = fdt::Integer;
    return;
  }
  if (field->FFlags.Contains(tfCalcBeforeGroup)) {
    info.Kind = fikBeforeGroup;
    info.DataType = fdt::Float;
    return;
  }
  if (field->IsCalculated() && field->FAxis == daFact) {
    info.Kind = fikLinked;
    return;
  }
  int32_t number = 0;
  const int32_t target = KeyPathTarget(info.KeyPath, number);
  if (number == 0 && target == 0) return;
  TReferentCollection* collection = target ? CollectionByRefNo(target) : nullptr;
  if (collection == nullptr) {
    // Not a collection: the number names a check table.
    auto* table = ObjectAs<TCheckTable>(FindItemByRefNo(kCheckTablesRefNo, number, false));
    if (table == nullptr) return;
    TCheckTableFields* columns = table->GetFields();
    for (int32_t i = 0; i < columns->GetCount(); ++i) {
      auto* column = static_cast<TCheckTableField*>(columns->GetItem(i));
      if (!SameText(column->FFieldName.Value(), info.Name)) continue;
      info.SubType = column->FSubType;
      info.TypeName = column->FTypeName;
      break;
    }
    info.DataType = DataTypeOfSubType(info.SubType);
    info.Kind = fikExternal;
    return;
  }

  const std::string& name = info.Name;
  const TClass itemClass = collection->GetItemClass();
  const TPropInfo* prop = TReferentItem::FindItemProperty(itemClass, name);
  const size_t caret = name.find('^');
  std::string linkedName;
  if (caret == std::string::npos && prop) {
    info.Prop = prop;
  } else {
    auto* links = ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo));
    TRefLink* link = links && caret != std::string::npos ? links->FindLink(target, name.substr(0, caret + 1)) : nullptr;
    if (link) {
      info.LinkedCollection = GetCollectionByRefNo(link->FLinkTable, true, false);
      const size_t colon = name.find(':');
      if (prop == nullptr) {
        std::string own = name.substr(0, colon);
        prop = TReferentItem::FindItemProperty(itemClass, own);
        // The link's own property is the name without its "^".
        if (prop == nullptr && own.ends_with('^'))
          prop = TReferentItem::FindItemProperty(itemClass, own.substr(0, own.size() - 1));
      }
      if (prop == nullptr) return;
      linkedName =
          colon == std::string::npos || colon + 1 >= name.size() ? std::string("Name") : name.substr(colon + 1);
      if (info.LinkedCollection) {
        info.LinkedProp = TReferentItem::FindItemProperty(info.LinkedCollection->GetItemClass(), linkedName);
        info.Prop = info.LinkedProp;
      }
    } else {
      info.Prop = prop;
    }
  }
  if (info.Prop) {
    info.CheckBoxProp = FindCheckProperty(itemClass, name);
    if (info.Mapping && info.Prop->Kind == tkEnumeration &&
        (field->FFlags.Contains(tfNoMappings) || field->FFieldFormat.Value().starts_with("#") ||
         field->FFieldFormat.Value().starts_with("0")))
      info.Mapping = false;
    TypeFromPropInfo(info.Prop, info.Mapping, info.DataType, info.SubType, info.Size);
    if (info.DataType != fdt::None) {
      if (name.find(':') != std::string::npos) {
        info.Kind = fikLinked;
        info.Mapping = false;
      } else {
        info.Kind = fikProperty;
      }
    }
    return;
  }
  if (SameText(name, "Ident")) {
    info.DataType = fdt::Integer;
    info.Kind = fikIdent;
    info.MemberCollection = collection;
  } else if (!linkedName.empty() && SameText(linkedName, "Ident")) {
    info.DataType = fdt::Integer;
    info.Kind = fikLinked;
    info.Mapping = true;
    info.MemberCollection = info.LinkedCollection;
  }
}

void BuildFieldInfos(Tvq7OlapCube* cube, TFieldInfos* infos, bool allFields, const std::vector<std::string>* names) {
  if (cube == nullptr || infos == nullptr) AssertFailed("BuildFieldInfos: no cube or no list", __FILE__, __LINE__);
  infos->Clear();
  Tvq7OlapCubeFields* fields = cube->GetFields();
  for (int32_t i = 0; i < fields->GetCount(); ++i) {
    Tvq7OlapCubeField* field = fields->ItemAt(i);
    if (names && !names->empty() && std::none_of(names->begin(), names->end(), [&](const std::string& n) {
          return SameText(n, field->GetSysFieldName().Value());
        }))
      continue;
    if (field->FAxis == daNone) continue;
    const std::string key = FieldInfoKey(field);
    if (!allFields && (field->IsCalculated() || infos->IndexOf(key) >= 0)) continue;
    auto info = std::make_unique<TFieldInfo>();
    FillFieldInfo(cube, *info, field);
    if (field->FDimModifier != dm_none) {
      info->Alias = field->GetSplitAlias();
    } else if (info->Kind == fikUnresolved || IsUnlistedCalculation(*info, cube)) {
      continue;
    }
    infos->Add(key, std::move(info));
  }
}

}  // namespace vq
