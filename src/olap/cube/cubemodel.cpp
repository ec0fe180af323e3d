#include "olap/cube/cubemodel.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/data/componentio.h"
#include "olap/cube/cubestruct.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

std::string TextOrEmpty(const char* value) { return value ? value : ""; }

// The ident text of a dimension value; 65,535 where it is no number.
int32_t IdentOf(const std::string& text) { return StrToIntDef(Trim(text), 65535); }

// A published property of obj as text: enumerations by name, strings as
// they are, numbers in digits.
std::optional<std::string> PropText(TObject* obj, const std::string& name) {
  const TPropInfo* prop = obj ? obj->ClassType()->FindProperty(name) : nullptr;
  if (prop == nullptr || !prop->HasGetter()) return std::nullopt;
  switch (FamilyOfKind(prop->Kind)) {
    case TValueFamily::String:
      return GetStrProp(obj, prop);
    case TValueFamily::Ordinal:
      if (prop->Kind == tkEnumeration) return GetEnumName(prop->PropType, int(GetOrdProp(obj, prop)));
      return std::to_string(GetInt64Prop(obj, prop));
    case TValueFamily::Float:
      return FloatToStr(GetFloatProp(obj, prop));
    default:
      return std::nullopt;
  }
}

// The first attribute whose caption is name, ignoring case.
tdDimAttr* AttrByCaption(tdDimAttrs* attrs, const std::string& name) {
  for (int i = 0; attrs != nullptr && i < attrs->TCollection::Count(); ++i)
    if (SameText(attrs->Attr(i)->GetCaption(), name)) return attrs->Attr(i);
  return nullptr;
}

// The attributes of the published properties of the owner's linked class.
std::unique_ptr<tdDimAttrs> BuildAttrs(ILinkInfo* owner, TClass attrClass) {
  TClass linked = owner->GetLinkClass();
  if (linked == nullptr) return nullptr;
  auto attrs = std::make_unique<tdDimAttrs>(attrClass);
  for (const TPropInfo* prop : linked->Properties()) attrs->Add(prop->Name, owner);
  return attrs;
}

template <class I, class T>
IPtr<I> AsInterface(T* object) {
  return object ? IPtr<I>(static_cast<I*>(object)) : IPtr<I>();
}

}  // namespace

// --- counted items and collections

int32_t TInterfacedCollectionItem::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

void TInterfacedCollectionItem::Assign(TPersistent* source) {
  // The properties are the source class's: only an item of this very class
  // can take them.
  if (!ObjectAs<TCollectionItem>(source) || source->ClassType() != ClassType()) {
    TCollectionItem::Assign(source);
    return;
  }
  for (const TPropInfo* p : source->ClassType()->Properties()) {
    if (!p->HasGetter() || !IsStoredProp(source, p) || (!p->HasSetter() && p->Kind != tkClass)) continue;
    if (CopyPlainProp(source, this, p) || p->Kind != tkClass) continue;
    auto* from = ObjectAs<TPersistent>(GetObjectProp(source, p));
    auto* to = ObjectAs<TPersistent>(GetObjectProp(this, p));
    if (from == nullptr || to == nullptr) continue;
    try {
      to->Assign(from);
    } catch (const EConvertError&) {
      // Unrelated nested objects are left as they are.
    }
  }
}

int32_t TInterfacedCollection::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

void TInterfacedCollection::Assign(TPersistent* source) {
  auto* from = ObjectAs<TInterfacedCollection>(source);
  if (from == nullptr) {
    TCollection::Assign(source);
    return;
  }
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  Clear();
  for (int i = 0; i < from->TCollection::Count(); ++i) Add()->Assign(from->Items(i));
}

// --- fields

void tdCubeField::PutFieldName(const std::string& value) {
  FFieldName = value;
  if (FSrcName.empty()) FSrcName = value;
}

void tdCubeField::PutCaption(const std::string& value) { FCaption = CleanCubeCaption(value); }

bool tdCubeField::SrcNameStored() const { return !SameText(FSrcName, FFieldName); }

void tdCubeField::Assign(TPersistent* source) {
  auto* from = ObjectAs<tdCubeField>(source);
  if (from == nullptr) {
    if (source != nullptr) TInterfacedCollectionItem::Assign(source);
    return;
  }
  PutFieldName(from->FFieldName);
  FSrcName = from->FSrcName;
  FFormat = from->FFormat;
  PutCaption(from->FCaption);
  FDimAxis = from->FDimAxis;
  FPosition = from->FPosition;
  FTag = from->FTag;
  FVisible = from->FVisible;
}

tdCubeFact::tdCubeFact(TCollection* collection) : tdCubeField(collection) { FDimAxis = daFact; }

void tdCubeFact::Assign(TPersistent* source) {
  tdCubeField::Assign(source);
  if (auto* from = ObjectAs<tdCubeFact>(source)) {
    FScale = from->FScale;
    FAggrID = from->FAggrID;
    FModifier = from->FModifier;
    FPreGroupType = from->FPreGroupType;
    FFormula = from->FFormula;
  }
}

tdCubeDim::tdCubeDim(TCollection* collection) : tdCubeField(collection) { FDimAxis = daOutDim; }

tdCubeDim::~tdCubeDim() = default;

void tdCubeDim::Assign(TPersistent* source) {
  tdCubeField::Assign(source);
  if (auto* from = ObjectAs<tdCubeDim>(source)) {
    FFieldType = from->FFieldType;
    FDimModifier = from->FDimModifier;
    FIsMappingDim = from->FIsMappingDim;
    FDimFlags = from->FDimFlags;
    FAxisSet = from->FAxisSet;
    FHasFilter = from->FHasFilter;
  }
}

void tdCubeDim::PutAxisSet(tdAxisSet value) { FAxisSet = value - tdAxisSet{daNone, daFact}; }

TClass tdCubeDim::GetAttrClass() { return tdDimAttr::StaticClass(); }

tdDimAttrs* tdCubeDim::Attrs() {
  if (!attrs_) attrs_ = BuildAttrs(this, GetAttrClass());
  return attrs_.get();
}

IPtr<IDimAttrs> tdCubeDim::GetAttrs() { return AsInterface<IDimAttrs>(Attrs()); }

const char* tdCubeDim::GetAttrValue(const char* path, const char* ident) {
  attrValue_ = "ERROR";
  const int32_t id = IdentOf(TextOrEmpty(ident));
  if (id == 65535 || GetLinkClass() == nullptr) return attrValue_.c_str();
  TObject* current = GetLinkObject(id);
  tdDimAttrs* attrs = Attrs();
  std::string rest = TextOrEmpty(path);
  for (size_t dot = rest.find('.'); current != nullptr && dot != std::string::npos; dot = rest.find('.')) {
    tdDimAttr* attr = AttrByCaption(attrs, rest.substr(0, dot));
    if (attr == nullptr) return attrValue_.c_str();
    const std::optional<std::string> text = PropText(current, attr->Name);
    const int32_t next = text ? IdentOf(*text) : 65535;
    if (next == 65535) return attrValue_.c_str();
    current = attr->GetLinkObject(next);
    rest = rest.substr(dot + 1);
  }
  tdDimAttr* attr = AttrByCaption(attrs, rest);
  if (current == nullptr || attr == nullptr) return attrValue_.c_str();
  if (std::optional<std::string> text = PropText(current, attr->Name)) attrValue_ = *text;
  return attrValue_.c_str();
}

// --- attributes

tdDimAttr::tdDimAttr(TCollection* collection) : TInterfacedCollectionItem(collection) {}

tdDimAttr::~tdDimAttr() = default;

const char* tdDimAttr::GetCaption() {
  Caption = Name;
  return Caption.c_str();
}

tdDimAttrs* tdDimAttr::Attrs() {
  if (!attrs_) attrs_ = BuildAttrs(this, ClassType());
  return attrs_.get();
}

IPtr<IDimAttrs> tdDimAttr::GetAttrs() { return AsInterface<IDimAttrs>(Attrs()); }

tdDimAttrs::tdDimAttrs(TClass itemClass) : TInterfacedCollection(itemClass ? itemClass : tdDimAttr::StaticClass()) {}

tdDimAttr* tdDimAttrs::Add(const std::string& name, ILinkInfo* link) {
  auto* attr = static_cast<tdDimAttr*>(TCollection::Add());
  attr->Name = name;
  attr->Link = IPtr<ILinkInfo>(link);
  return attr;
}

IPtr<IDimAttr> tdDimAttrs::GetAttr(int32_t index) { return AsInterface<IDimAttr>(Attr(index)); }

// --- field collections

tdCubeFields::tdCubeFields(TClass itemClass)
    : TInterfacedCollection(itemClass ? itemClass : tdCubeField::StaticClass()) {}

int tdCubeFields::IndexOfName(const std::string& name) const {
  for (int i = 0; i < TCollection::Count(); ++i)
    if (SameText(Field(i)->FFieldName, name)) return i;
  return -1;
}

int tdCubeFields::IndexOfCaption(const std::string& caption) const {
  for (int i = 0; i < TCollection::Count(); ++i)
    if (SameText(Field(i)->FCaption, caption)) return i;
  return -1;
}

void tdCubeFields::Sort() {
  std::vector<tdCubeField*> fields;
  for (int i = 0; i < TCollection::Count(); ++i) fields.push_back(Field(i));
  auto key = [](const tdCubeField* f) { return CheckedAdd(CheckedMul(int32_t(f->FDimAxis), 1000), f->FPosition); };
  std::stable_sort(fields.begin(), fields.end(), [&](const tdCubeField* a, const tdCubeField* b) {
    const int32_t ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return CompareText(a->FFieldName, b->FFieldName) < 0;
  });
  for (int i = 0; i < int(fields.size()); ++i) fields[size_t(i)]->SetIndex(i);
}

tdCubeFacts::tdCubeFacts(TClass itemClass) : tdCubeFields(itemClass ? itemClass : tdCubeFact::StaticClass()) {}

IPtr<ICubeFact> tdCubeFacts::FindByCaption(const std::string& caption) const {
  const int i = IndexOfCaption(caption);
  return i < 0 ? IPtr<ICubeFact>() : AsInterface<ICubeFact>(Fact(i));
}

IPtr<ICubeFact> tdCubeFacts::GetFact(int32_t index) { return AsInterface<ICubeFact>(Fact(index)); }

IPtr<ICubeFact> tdCubeFacts::FindFact(const char* name) {
  const int i = IndexOfName(TextOrEmpty(name));
  return i < 0 ? IPtr<ICubeFact>() : GetFact(i);
}

tdCubeDims::tdCubeDims(TClass itemClass) : tdCubeFields(itemClass ? itemClass : tdCubeDim::StaticClass()) {}

tdCubeDim* tdCubeDims::FindByCaption(const std::string& caption) const {
  const int i = IndexOfCaption(caption);
  return i < 0 ? nullptr : Dim(i);
}

void tdCubeDims::Sort() {
  tdCubeFields::Sort();
  int32_t row = 0, column = 0;
  for (int i = 0; i < TCollection::Count(); ++i) {
    tdCubeDim* dim = Dim(i);
    dim->FPosition = dim->FDimAxis == daVertDim ? row++ : dim->FDimAxis == daHorDim ? column++ : 0;
  }
}

IPtr<ICubeDim> tdCubeDims::GetDim(int32_t index) { return AsInterface<ICubeDim>(Dim(index)); }

IPtr<ICubeDim> tdCubeDims::FindDim(const char* name) {
  const int i = IndexOfName(TextOrEmpty(name));
  return i < 0 ? IPtr<ICubeDim>() : GetDim(i);
}

// --- the structure

tdCubeStruct::tdCubeStruct(TClass dimClass, TClass factClass)
    : dimClass_(dimClass ? dimClass : tdCubeDim::StaticClass()),
      factClass_(factClass ? factClass : tdCubeFact::StaticClass()),
      facts_(std::make_unique<tdCubeFacts>(factClass_)),
      dims_(std::make_unique<tdCubeDims>(dimClass_)) {}

tdCubeStruct::~tdCubeStruct() { Clear(); }

void tdCubeStruct::PutFileName(const std::string& value) { FFileName = CleanCubeFileName(value); }

void tdCubeStruct::Clear() {
  dims_->Clear();
  facts_->Clear();
  FCaption.clear();
  FFileName.clear();
}

void tdCubeStruct::SaveToStream(TStream& stream) {
  const std::string text = AsText();
  stream.WriteBuffer(text.data(), int64_t(text.size()));
}

std::string tdCubeStruct::AsText() {
  Sort();
  return ContainedObjectText(this);
}

void tdCubeStruct::LoadFromStream(TStream& stream) {
  std::string text(size_t(stream.Size() - stream.Position()), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), int64_t(text.size()));
  LoadFromText(text);
}

void tdCubeStruct::LoadFromText(const std::string& text) {
  Clear();
  if (!ReadContainedObject(this, text)) Clear();
  Sort();
}

void tdCubeStruct::LoadFromRequiredText(const std::string& text) {
  Clear();
  const bool read = ReadContainedObject(this, text);
  Sort();
  // Read as the others are, it would pivot to a tree of the grand total alone.
  if (!read || (dims_->TCollection::Count() == 0 && facts_->TCollection::Count() == 0)) {
    Clear();
    throw EReadError("The cube structure is not readable");
  }
}

void tdCubeStruct::Assign(TPersistent* source) {
  Clear();
  if (auto* from = ObjectAs<tdCubeStruct>(source)) {
    LoadFromText(from->AsText());
  } else {
    TPersistent::Assign(source);
  }
  Sort();
}

int32_t tdCubeStruct::ShownLevels(tdDimAxis axis) const {
  int32_t fields = 0;
  for (int i = 0; i < dims_->TCollection::Count(); ++i)
    if (dims_->Dim(i)->FDimAxis == axis) ++fields;
  const int32_t drill = axis == daVertDim ? FvDrillDown : FhDrillDown;
  return drill < 0 || drill > fields ? fields : drill;
}

void tdCubeStruct::FillFieldLists(bool useNames, TStringList& facts, TStringList& outer, TStringList& columns,
                                  TStringList& rows) {
  // What the builder put in is the lists'; entries still naming this
  // structure's items are not.
  auto empty = [this](TStringList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      auto* item = ObjectAs<tdCubeField>(list.Objects(i));
      if (item == nullptr || (item->Collection() != facts_.get() && item->Collection() != dims_.get()))
        delete list.Objects(i);
    }
    list.Clear();
  };
  auto text = [useNames](tdCubeField* f) { return useNames ? f->FFieldName : f->FCaption; };
  empty(facts);
  for (int i = 0; i < facts_->TCollection::Count(); ++i)
    if (tdCubeFact* fact = facts_->Fact(i); fact->FVisible) facts.AddObject(text(fact), fact);
  empty(rows);
  empty(columns);
  empty(outer);
  dims_->Sort();
  for (int i = 0; i < dims_->TCollection::Count(); ++i) {
    tdCubeDim* dim = dims_->Dim(i);
    TStringList* list = dim->FDimAxis == daVertDim  ? &rows
                        : dim->FDimAxis == daHorDim ? &columns
                        : dim->FDimAxis == daOutDim ? &outer
                                                    : nullptr;
    if (list == nullptr) {
      for (TStringList* l : {&facts, &rows, &columns, &outer}) l->Clear();
      throw Exception(Format("Dimension \"%s\" has invalid axis: %d", {dim->FFieldName, int32_t(dim->FDimAxis)}));
    }
    list->AddObject(text(dim), dim);
  }
}

int32_t tdCubeStruct::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

int32_t tdCubeStruct::_Release() {
  const int32_t n = --refCount_;
  if (n == 0) delete this;
  return n;
}

IPtr<ICubeFacts> tdCubeStruct::GetFacts() { return AsInterface<ICubeFacts>(facts_.get()); }

IPtr<ICubeDims> tdCubeStruct::GetDims() { return AsInterface<ICubeDims>(dims_.get()); }

uint32_t tdCubeStruct::Checksum() { return CubeStructChecksum(AsText()); }

void tdCubeStruct::Sort() {
  facts_->Sort();
  dims_->Sort();
}

IPtr<ICubeStruct> tdCubeStruct::Clone() {
  auto* copy = new tdCubeStruct(dimClass_, factClass_);
  copy->Assign(this);
  IPtr<ICubeStruct> answer(copy);  // the answer's reference
  copy->_Release();                // the creator's
  return answer;
}

// --- chart settings

void TOlapChartParams::Reset() {
  FChartType = chtLine;
  FDefaultProps = false;
  FChartWidth = FChartHeight = 0;
  FUseSeries = FSwapAxis = FView3D = FLegendVisible = FMarksVisible = FAxisVisible = false;
  FLabelsAngle = 0;
  FMarkStyle = smsValue;
  FLineBrush = bsSolid;
  FLineStairs = FLinePoints = false;
  FLinePointStyle = psRectangle;
  FPoint3D = false;
  FBarStyle = bsRectangle;
  FMultiBar = mbNone;
  FUseYOrigin = false;
  FYOrigin = 0;
  FHorBarStyle = bsRectangle;
  FHorMultiBar = mbNone;
  FAreaStairs = false;
  FAreaBrush = bsSolid;
  FMultiArea = maNone;
  FPointStyle = psRectangle;
  FPieCircled = false;
  FPieExplodeBiggest = 0;
  FPieOrder = loNone;
  FPieStyle = poNone;
  FPieLabel.clear();
  FPieValue.clear();
  FFastLineWidth = 0;
  FBarWidthPercent = FHorBarWidthPercent = 70;
}

std::string TOlapChartParams::SaveToText() { return ContainedObjectText(this); }

void TOlapChartParams::LoadFromText(const std::string& text) {
  Reset();
  if (!text.empty()) ReadContainedObject(this, text);
}

// --- the container

std::string ContainedObjectText(TPersistent* obj) {
  TCompCont container(obj);
  return SaveComponentToString(&container, nullptr, false);
}

bool ReadContainedObject(TPersistent* obj, const std::string& text) {
  if (text.empty()) return false;
  TCompCont container(obj);
  try {
    LoadComponentFromString(&container, text, kLoadComponentFormsOnly, nullptr);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

VQ_BEGIN_CLASS(TInterfacedCollectionItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TInterfacedCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeField)
VQ_IMPLEMENTS(ICubeField);
VQ_PROP(FieldName, &Self::FFieldName, &Self::PutFieldName);
VQ_PROP(SrcName, &Self::FSrcName, &Self::FSrcName).Stored<&Self::SrcNameStored>();
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(Caption, &Self::FCaption, &Self::PutCaption);
VQ_PROP(DimAxis, &Self::FDimAxis, &Self::FDimAxis);
VQ_PROP(Position, &Self::FPosition, &Self::FPosition).Default(0);
VQ_PROP(Width, &Self::FWidth, &Self::FWidth).Stored(false);
VQ_PROP(Tag, &Self::FTag, &Self::FTag);
VQ_PROP(Visible, &Self::FVisible, &Self::FVisible).Default(true);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeFact)
VQ_IMPLEMENTS(ICubeField);
VQ_IMPLEMENTS(ICubeFact);
VQ_PROP(DimAxis, &Self::FDimAxis, &Self::FDimAxis).Stored(false);
VQ_PROP(Scale, &Self::FScale, &Self::FScale);
VQ_PROP(AggrID, &Self::FAggrID, &Self::FAggrID).Default(faSUM);
VQ_PROP(Modifier, &Self::FModifier, &Self::FModifier).Default(famNONE);
VQ_PROP(PreGroupType, &Self::FPreGroupType, &Self::FPreGroupType).Default(fpgSUM);
VQ_PROP(Formula, &Self::FFormula, &Self::FFormula);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeDim)
VQ_IMPLEMENTS(ICubeField);
VQ_IMPLEMENTS(ILinkInfo);
VQ_IMPLEMENTS(ICubeDim);
VQ_PROP(DimAxis, &Self::FDimAxis, &Self::FDimAxis).Default(daOutDim);
VQ_PROP(FieldType, &Self::FFieldType, &Self::FFieldType);
VQ_PROP(DimModifier, &Self::FDimModifier, &Self::FDimModifier).Default(dm_none);
VQ_PROP(IsMappingDim, &Self::FIsMappingDim, &Self::FIsMappingDim).Default(false);
VQ_PROP(DimFlags, &Self::FDimFlags, &Self::FDimFlags).Default(tdDimFlags{});
VQ_PROP(AxisSet, &Self::FAxisSet, &Self::PutAxisSet).Default(tdAxisSet{daVertDim, daHorDim, daOutDim});
VQ_PROP(HasFilter, &Self::FHasFilter, &Self::FHasFilter).Default(false);
VQ_PROP(DimDictionary, &Self::FDimDictionary, &Self::FDimDictionary);
VQ_PROP(DimDictField, &Self::FDimDictField, &Self::FDimDictField);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdDimAttr)
VQ_IMPLEMENTS(ILinkInfo);
VQ_IMPLEMENTS(IDimAttr);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdDimAttrs)
VQ_IMPLEMENTS(IDimAttrs);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeFields)
VQ_IMPLEMENTS(ICubeFields);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeFacts)
VQ_IMPLEMENTS(ICubeFields);
VQ_IMPLEMENTS(ICubeFacts);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeDims)
VQ_IMPLEMENTS(ICubeFields);
VQ_IMPLEMENTS(ICubeDims);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdCubeStruct)
VQ_IMPLEMENTS(ICubeStruct);
VQ_PROP(Facts, &Self::Facts, nullptr);
VQ_PROP(Dims, &Self::Dims, nullptr);
VQ_PROP(Caption, &Self::FCaption, &Self::FCaption);
VQ_PROP(FileName, &Self::FFileName, &Self::PutFileName);
VQ_PROP(AllowPivot, &Self::FAllowPivot, &Self::FAllowPivot).Default(true);
VQ_PROP(AllowFactFilter, &Self::FAllowFactFilter, &Self::FAllowFactFilter).Default(true);
VQ_PROP(vDrillDown, &Self::FvDrillDown, &Self::FvDrillDown);
VQ_PROP(hDrillDown, &Self::FhDrillDown, &Self::FhDrillDown);
VQ_PROP(PercentState, &Self::FPercentState, &Self::FPercentState);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOlapChartParams)
VQ_PROP(ChartType, &Self::FChartType, &Self::FChartType);
VQ_PROP(DefaultProps, &Self::FDefaultProps, &Self::FDefaultProps).Default(false);
VQ_PROP(ChartWidth, &Self::FChartWidth, &Self::FChartWidth);
VQ_PROP(ChartHeight, &Self::FChartHeight, &Self::FChartHeight);
VQ_PROP(UseSeries, &Self::FUseSeries, &Self::FUseSeries).Default(false);
VQ_PROP(SwapAxis, &Self::FSwapAxis, &Self::FSwapAxis).Default(false);
VQ_PROP(View3D, &Self::FView3D, &Self::FView3D).Default(false);
VQ_PROP(LegendVisible, &Self::FLegendVisible, &Self::FLegendVisible).Default(false);
VQ_PROP(MarksVisible, &Self::FMarksVisible, &Self::FMarksVisible).Default(false);
VQ_PROP(AxisVisible, &Self::FAxisVisible, &Self::FAxisVisible).Default(false);
VQ_PROP(LabelsAngle, &Self::FLabelsAngle, &Self::FLabelsAngle).Default(0);
VQ_PROP(MarkStyle, &Self::FMarkStyle, &Self::FMarkStyle).Default(smsValue);
VQ_PROP(LineBrush, &Self::FLineBrush, &Self::FLineBrush).Default(bsSolid);
VQ_PROP(LineStairs, &Self::FLineStairs, &Self::FLineStairs).Default(false);
VQ_PROP(LinePoints, &Self::FLinePoints, &Self::FLinePoints).Default(false);
VQ_PROP(LinePointStyle, &Self::FLinePointStyle, &Self::FLinePointStyle).Default(psRectangle);
VQ_PROP(Point3D, &Self::FPoint3D, &Self::FPoint3D).Default(false);
VQ_PROP(BarStyle, &Self::FBarStyle, &Self::FBarStyle).Default(bsRectangle);
VQ_PROP(MultiBar, &Self::FMultiBar, &Self::FMultiBar).Default(mbNone);
VQ_PROP(BarWidthPercent, &Self::FBarWidthPercent, &Self::FBarWidthPercent).Default(70);
VQ_PROP(UseYOrigin, &Self::FUseYOrigin, &Self::FUseYOrigin).Default(false);
VQ_PROP(YOrigin, &Self::FYOrigin, &Self::FYOrigin);
VQ_PROP(HorBarStyle, &Self::FHorBarStyle, &Self::FHorBarStyle).Default(bsRectangle);
VQ_PROP(HorMultiBar, &Self::FHorMultiBar, &Self::FHorMultiBar).Default(mbNone);
VQ_PROP(HorBarWidthPercent, &Self::FHorBarWidthPercent, &Self::FHorBarWidthPercent).Default(70);
VQ_PROP(AreaStairs, &Self::FAreaStairs, &Self::FAreaStairs).Default(false);
VQ_PROP(AreaBrush, &Self::FAreaBrush, &Self::FAreaBrush).Default(bsSolid);
VQ_PROP(MultiArea, &Self::FMultiArea, &Self::FMultiArea).Default(maNone);
VQ_PROP(PointStyle, &Self::FPointStyle, &Self::FPointStyle).Default(psRectangle);
VQ_PROP(PieCircled, &Self::FPieCircled, &Self::FPieCircled).Default(false);
VQ_PROP(PieExplodeBiggest, &Self::FPieExplodeBiggest, &Self::FPieExplodeBiggest).Default(0);
VQ_PROP(PieOrder, &Self::FPieOrder, &Self::FPieOrder).Default(loNone);
VQ_PROP(PieStyle, &Self::FPieStyle, &Self::FPieStyle).Default(poNone);
VQ_PROP(PieLabel, &Self::FPieLabel, &Self::FPieLabel);
VQ_PROP(PieValue, &Self::FPieValue, &Self::FPieValue);
VQ_PROP(FastLineWidth, &Self::FFastLineWidth, &Self::FFastLineWidth);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCompCont)
VQ_PROP(Obj, &Self::FObj, nullptr);
VQ_END_CLASS

namespace {

// Component streams name these classes.
const bool kCubeClassesRegistered = [] {
  RegisterClasses({tdCubeDim::StaticClass(), tdCubeFact::StaticClass(), tdCubeStruct::StaticClass(),
                   TOlapChartParams::StaticClass()});
  return true;
}();

}  // namespace

}  // namespace vq
