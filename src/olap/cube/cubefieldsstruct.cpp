#include "olap/cube/cubefieldsstruct.h"

#include <map>

#include "domain/olap/olapitems.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/fieldinfos.h"
#include "refs/items/refcollection.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The dimensions that the reports bind to a reference collection
// ("CollectionName"), registered by name where the program has them; a
// program without the reports keeps plain dimensions.
constexpr const char* kBoundDimClass = "tdVQ7CubeDim";

tdOLAPFieldType FieldTypeOf(uint8_t dataType) {
  switch (dataType) {
    case fdt::Integer:
    case fdt::Boolean:
      return oftInteger;
    case fdt::Float:
      return oftFloat;
    case fdt::Currency:
      return oftCurrency;
    case fdt::Date:
      return oftDate;
    case fdt::Time:
      return oftTime;
    case fdt::DateTime:
      return oftDateTime;
    default:
      return oftString;
  }
}

}  // namespace

std::string CubeFieldsStructure(Tvq7OlapCube& cube) {
  // Dimensions whose members are items of a reference collection are bound
  // to it, so reports show the items' names and offer their attributes.
  tdCubeStruct structure(GetClass(kBoundDimClass));
  std::map<tdDimAxis, int32_t> positions;
  int32_t factPosition = 0;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  for (int32_t i = 0; i < fields->GetCount(); ++i) {
    Tvq7OlapCubeField* field = fields->ItemAt(i);
    if (field == nullptr || field->IsCalculated() || field->FFlags.Contains(tfIgnored)) continue;
    TFieldInfo info;
    FillFieldInfo(&cube, info, field);
    const std::string column = field->GetDataAlias();
    if (column.empty()) continue;
    if (field->FAxis == daFact) {
      auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
      fact->PutFieldName(field->GetSplitAlias());
      fact->FSrcName = column;
      fact->PutCaption(field->GetDisplayUserName());
      fact->FAggrID = field->FFactAggrID;
      fact->FScale = field->FFactScale;
      fact->FFormat = field->FFieldFormat.Value();
      fact->FVisible = field->FFactFlags.Contains(ffVisible);
      fact->FPosition = factPosition++;
      continue;
    }
    const tdDimAxis axis = field->FAxis == daVertDim || field->FAxis == daHorDim ? field->FAxis : daOutDim;
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(field->GetSplitAlias());
    dim->FSrcName = column;
    dim->PutCaption(field->GetDisplayUserName());
    dim->FDimAxis = axis;
    dim->FPosition = positions[axis]++;
    dim->FFieldType = FieldTypeOf(info.DataType);
    dim->FDimModifier = field->FDimModifier;
    dim->FDimFlags = field->FDimFlags;
    dim->FDimDictionary = field->FDimDictionary;
    dim->FDimDictField = field->FDimDictField;
    if (info.MemberCollection != nullptr)
      if (const TPropInfo* bound = dim->ClassType()->FindProperty("CollectionName"))
        SetStrProp(dim, bound, info.MemberCollection->GetNameText());
  }
  return structure.AsText();
}

void StoreCubeFieldsStructure(Tvq7OlapCube& cube) {
  if (cube.IsFreeCopy() || cube.GetIdent() == 0 || cube.HasFlag(TReferentItem::rfNew)) return;
  const std::string text = CubeFieldsStructure(cube);
  if (cube.GetBlobString("struct") != text) cube.SetBlobString("struct", text);
}

}  // namespace vq
