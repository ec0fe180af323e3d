// The structure of a cube as an OLAP report sees it: its facts and its
// dimensions on their axes, drill-down depths and percentage display, the
// attribute lists of dimensions linked to reference items, and the chart
// settings of a report. The cube engine reads and changes the structure only
// through the counted interfaces below, whose identifiers and operation
// order it fixes; texts cross them as zero-terminated 8-bit strings (a
// returned text lives while the value stands, a passed one is copied).
// Standing alone, a structure is kept as the component text of a TCompCont
// whose Obj holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "domain/olap/olapfields.h"
#include "rtl/classes.h"
#include "rtl/intf.h"

namespace vq {

class TStream;
class TStringList;

VQ_SET(tdAxisSet, tdDimAxis);
VQ_ENUM(tdFactPreGroupID, fpgNONE, fpgSUM, fpgMIN, fpgMAX, fpgAVG, fpgCOUNT);
VQ_ENUM(tdOLAPFieldType, oftNone, oftString, oftWord, oftSmallint, oftInteger, oftFloat, oftCurrency, oftDateTime,
        oftDate, oftTime);
VQ_ENUM(tdPercentState, ps_none, ps_by_column, ps_by_row);
VQ_ENUM(tdChartType, chtLine, chtBar, chtHorizBar, chtArea, chtPoint, chtPie, chtFastLine);
// The chart library's option types, by the names the report files store.
VQ_ENUM(TBarStyle, bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient, bsCone);
VQ_ENUM(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100, mbSideAll, mbSelfStack);
VQ_ENUM(TMultiArea, maNone, maStacked, maStacked100);
VQ_ENUM(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond,
        psSmallDot, psNothing, psLeftTriangle, psRightTriangle);
VQ_ENUM(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
        smsLabelPercentTotal, smsXValue);
VQ_ENUM(TChartListOrder, loNone, loAscending, loDescending);
VQ_ENUM(TPieOtherStyle, poNone, poBelowPercent, poBelowValue);
VQ_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross);

// --- the engine's interfaces

class ICubeField : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{DE97A814-562A-4D32-AA3E-5B3A14235F26}");
  virtual const char* GetFieldName() = 0;
  // Leaves an empty SrcName empty.
  virtual void SetFieldName(const char* value) = 0;
  virtual const char* GetSrcName() = 0;
  virtual void SetSrcName(const char* value) = 0;
  virtual const char* GetFormat() = 0;
  virtual void SetFormat(const char* value) = 0;
  virtual const char* GetCaption() = 0;
  virtual void SetCaption(const char* value) = 0;
  virtual tdDimAxis GetDimAxis() = 0;
  virtual void SetDimAxis(tdDimAxis value) = 0;
  virtual int32_t GetPosition() = 0;
  virtual void SetPosition(int32_t value) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetWidth(int32_t value) = 0;
  virtual const char* GetTag() = 0;
  virtual void SetTag(const char* value) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool value) = 0;

 protected:
  ~ICubeField() = default;
};

class ICubeFact : public virtual ICubeField {
 public:
  VQ_INTERFACE_GUID("{98367784-2543-4624-889F-9AAE1F3B9C5E}");
  virtual double GetScale() = 0;
  virtual void SetScale(double value) = 0;
  virtual tdFactAggrID GetAggrID() = 0;
  virtual void SetAggrID(tdFactAggrID value) = 0;
  virtual tdFactPreGroupID GetPreGroupType() = 0;
  virtual void SetPreGroupType(tdFactPreGroupID value) = 0;
  virtual tdFactAggrModifier GetModifier() = 0;
  virtual void SetModifier(tdFactAggrModifier value) = 0;
  virtual const char* GetFormula() = 0;
  virtual void SetFormula(const char* value) = 0;

 protected:
  ~ICubeFact() = default;
};

class IDimAttrs;

class ICubeDim : public virtual ICubeField {
 public:
  VQ_INTERFACE_GUID("{1E473212-110E-4F90-A25D-3FE088CB3AE6}");
  virtual tdDimModifier GetDimModifier() = 0;
  virtual void SetDimModifier(tdDimModifier value) = 0;
  virtual bool GetIsMappingDim() = 0;
  virtual void SetIsMappingDim(bool value) = 0;
  virtual tdDimFlags GetDimFlags() = 0;
  virtual void SetDimFlags(tdDimFlags value) = 0;
  virtual tdOLAPFieldType GetFieldType() = 0;
  virtual void SetFieldType(tdOLAPFieldType value) = 0;
  virtual bool GetHasFilter() = 0;
  virtual void SetHasFilter(bool value) = 0;
  virtual tdAxisSet GetAxisSet() = 0;
  // daNone and daFact are dropped.
  virtual void SetAxisSet(tdAxisSet value) = 0;
  // The text of an attribute (a dotted path of captions) of the reference
  // item a dimension value stands for; "ERROR" for whatever is missing.
  virtual const char* GetAttrValue(const char* path, const char* ident) = 0;
  // Null without a linked class.
  virtual IPtr<IDimAttrs> GetAttrs() = 0;

 protected:
  ~ICubeDim() = default;
};

class ILinkInfo : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{D5DCE8E6-4130-41FF-B693-899155110C40}");
  virtual TClass GetLinkClass() = 0;
  virtual TObject* GetLinkObject(int32_t ident) = 0;

 protected:
  ~ILinkInfo() = default;
};

class IDimAttr : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{8EC6A2A1-4484-48B6-8959-346C04EE72DF}");
  virtual const char* GetName() = 0;
  virtual void SetName(const char* value) = 0;
  // Answers the name, which becomes the caption.
  virtual const char* GetCaption() = 0;
  virtual void SetCaption(const char* value) = 0;
  virtual bool HasLink() = 0;
  virtual IPtr<IDimAttrs> GetAttrs() = 0;

 protected:
  ~IDimAttr() = default;
};

class IDimAttrs : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{7BB4EEDB-0036-4ECB-937F-EF67006A2579}");
  virtual int32_t Count() = 0;
  virtual IPtr<IDimAttr> GetAttr(int32_t index) = 0;

 protected:
  ~IDimAttrs() = default;
};

class ICubeFields : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{3DDB3F0A-831B-4705-BC0C-C78F65DCFA31}");
  virtual int32_t Count() = 0;
  virtual void Sort() = 0;

 protected:
  ~ICubeFields() = default;
};

class ICubeFacts : public virtual ICubeFields {
 public:
  VQ_INTERFACE_GUID("{BF19585B-AB96-44DB-8C6B-5751ADA5AD2C}");
  virtual IPtr<ICubeFact> GetFact(int32_t index) = 0;
  // By FieldName, ignoring case; null when none.
  virtual IPtr<ICubeFact> FindFact(const char* name) = 0;

 protected:
  ~ICubeFacts() = default;
};

class ICubeDims : public virtual ICubeFields {
 public:
  VQ_INTERFACE_GUID("{79F81614-1D14-488C-BEBE-D19F501F523A}");
  virtual IPtr<ICubeDim> GetDim(int32_t index) = 0;
  // By FieldName, ignoring case; null when none.
  virtual IPtr<ICubeDim> FindDim(const char* name) = 0;

 protected:
  ~ICubeDims() = default;
};

class ICubeStruct : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{7CAC1E59-F020-4D1E-971A-6461E5EC44B7}");
  virtual IPtr<ICubeFacts> GetFacts() = 0;
  virtual IPtr<ICubeDims> GetDims() = 0;
  virtual const char* GetCaption() = 0;
  virtual void SetCaption(const char* value) = 0;
  virtual const char* GetFileName() = 0;
  virtual void SetFileName(const char* value) = 0;
  virtual uint32_t Checksum() = 0;
  virtual bool GetAllowPivot() = 0;
  virtual bool GetAllowFactFilter() = 0;
  virtual int32_t GetvDrillDown() = 0;
  virtual int32_t GethDrillDown() = 0;
  virtual void SetvDrillDown(int32_t value) = 0;
  virtual void SethDrillDown(int32_t value) = 0;
  virtual tdPercentState GetPercentState() = 0;
  virtual void SetPercentState(tdPercentState value) = 0;
  virtual void Sort() = 0;
  // A new structure with the same item classes, filled from this one, held
  // by the answer alone.
  virtual IPtr<ICubeStruct> Clone() = 0;

 protected:
  ~ICubeStruct() = default;
};

// --- the classes

// A collection item that counts references without ever freeing itself:
// its collection owns it. Assign copies the stored published properties of
// a source of the same class.
class TInterfacedCollectionItem : public TCollectionItem, public virtual IInterface {
  VQ_OBJECT(TInterfacedCollectionItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return ++refCount_; }
  int32_t _Release() override { return --refCount_; }
  void Assign(TPersistent* source) override;

 private:
  std::atomic<int32_t> refCount_{0};
};

// A collection that counts references without freeing itself (its owner
// does); Assign from another one copies item by item.
class TInterfacedCollection : public TCollection, public virtual IInterface {
  VQ_OBJECT(TInterfacedCollection, TCollection)

 public:
  explicit TInterfacedCollection(TClass itemClass = nullptr) : TCollection(itemClass) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return ++refCount_; }
  int32_t _Release() override { return --refCount_; }
  void Assign(TPersistent* source) override;

 private:
  std::atomic<int32_t> refCount_{0};
};

class tdCubeField : public TInterfacedCollectionItem, public virtual ICubeField {
  VQ_OBJECT(tdCubeField, TInterfacedCollectionItem)

 public:
  using TInterfacedCollectionItem::TInterfacedCollectionItem;
  // Fills an empty SrcName too.
  void PutFieldName(const std::string& value);
  // Drops every "#" and ".".
  void PutCaption(const std::string& value);
  // SrcName is written only where it differs from FieldName (any case).
  bool SrcNameStored() const;
  void Assign(TPersistent* source) override;

  const char* GetFieldName() override { return FFieldName.c_str(); }
  void SetFieldName(const char* value) override { FFieldName = value ? value : ""; }
  const char* GetSrcName() override { return FSrcName.c_str(); }
  void SetSrcName(const char* value) override { FSrcName = value ? value : ""; }
  const char* GetFormat() override { return FFormat.c_str(); }
  void SetFormat(const char* value) override { FFormat = value ? value : ""; }
  const char* GetCaption() override { return FCaption.c_str(); }
  void SetCaption(const char* value) override { PutCaption(value ? value : ""); }
  tdDimAxis GetDimAxis() override { return FDimAxis; }
  void SetDimAxis(tdDimAxis value) override { FDimAxis = value; }
  int32_t GetPosition() override { return FPosition; }
  void SetPosition(int32_t value) override { FPosition = value; }
  int32_t GetWidth() override { return FWidth; }
  void SetWidth(int32_t value) override { FWidth = value; }
  const char* GetTag() override { return FTag.c_str(); }
  void SetTag(const char* value) override { FTag = value ? value : ""; }
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool value) override { FVisible = value; }

  std::string FFieldName, FSrcName, FFormat, FCaption, FTag;
  tdDimAxis FDimAxis = daNone;
  int32_t FPosition = 0;
  int32_t FWidth = 0;
  bool FVisible = true;
};

class tdCubeFact : public tdCubeField, public virtual ICubeFact {
  VQ_OBJECT(tdCubeFact, tdCubeField)

 public:
  explicit tdCubeFact(TCollection* collection = nullptr);
  void Assign(TPersistent* source) override;

  double GetScale() override { return FScale; }
  void SetScale(double value) override { FScale = value; }
  tdFactAggrID GetAggrID() override { return FAggrID; }
  void SetAggrID(tdFactAggrID value) override { FAggrID = value; }
  tdFactPreGroupID GetPreGroupType() override { return FPreGroupType; }
  void SetPreGroupType(tdFactPreGroupID value) override { FPreGroupType = value; }
  tdFactAggrModifier GetModifier() override { return FModifier; }
  void SetModifier(tdFactAggrModifier value) override { FModifier = value; }
  const char* GetFormula() override { return FFormula.c_str(); }
  void SetFormula(const char* value) override { FFormula = value ? value : ""; }

  double FScale = 1.0;
  tdFactAggrID FAggrID = faSUM;
  tdFactAggrModifier FModifier = famNONE;
  tdFactPreGroupID FPreGroupType = fpgSUM;
  std::string FFormula;
};

class tdDimAttrs;

// A dimension; the reference layer's dimensions override the link
// operations to tie its values to the items of a collection.
class tdCubeDim : public tdCubeField, public virtual ILinkInfo, public virtual ICubeDim {
  VQ_OBJECT(tdCubeDim, tdCubeField)

 public:
  explicit tdCubeDim(TCollection* collection = nullptr);
  ~tdCubeDim() override;
  void Assign(TPersistent* source) override;
  // Drops daNone and daFact.
  void PutAxisSet(tdAxisSet value);
  // The attribute list, built at the first call; null without a linked class.
  tdDimAttrs* Attrs();

  // The class of its attributes.
  virtual TClass GetAttrClass();
  TClass GetLinkClass() override { return nullptr; }
  TObject* GetLinkObject(int32_t) override { return nullptr; }

  tdDimModifier GetDimModifier() override { return FDimModifier; }
  void SetDimModifier(tdDimModifier value) override { FDimModifier = value; }
  bool GetIsMappingDim() override { return FIsMappingDim; }
  void SetIsMappingDim(bool value) override { FIsMappingDim = value; }
  tdDimFlags GetDimFlags() override { return FDimFlags; }
  void SetDimFlags(tdDimFlags value) override { FDimFlags = value; }
  tdOLAPFieldType GetFieldType() override { return FFieldType; }
  void SetFieldType(tdOLAPFieldType value) override { FFieldType = value; }
  bool GetHasFilter() override { return FHasFilter; }
  void SetHasFilter(bool value) override { FHasFilter = value; }
  tdAxisSet GetAxisSet() override { return FAxisSet; }
  void SetAxisSet(tdAxisSet value) override { PutAxisSet(value); }
  const char* GetAttrValue(const char* path, const char* ident) override;
  IPtr<IDimAttrs> GetAttrs() override;

  tdOLAPFieldType FFieldType = oftNone;
  tdDimModifier FDimModifier = dm_none;
  bool FIsMappingDim = false;
  tdDimFlags FDimFlags;
  tdAxisSet FAxisSet{daVertDim, daHorDim, daOutDim};
  bool FHasFilter = false;
  std::string FDimDictionary, FDimDictField;

 private:
  std::unique_ptr<tdDimAttrs> attrs_;
  std::string attrValue_;
};

// One attribute of a dimension's values: a published property of the class
// the dimension (or the parent attribute) links to.
class tdDimAttr : public TInterfacedCollectionItem, public virtual ILinkInfo, public virtual IDimAttr {
  VQ_OBJECT(tdDimAttr, TInterfacedCollectionItem)

 public:
  explicit tdDimAttr(TCollection* collection = nullptr);
  ~tdDimAttr() override;
  tdDimAttrs* Attrs();

  TClass GetLinkClass() override { return nullptr; }
  TObject* GetLinkObject(int32_t) override { return nullptr; }
  bool HasLink() override { return GetLinkClass() != nullptr; }
  const char* GetName() override { return Name.c_str(); }
  void SetName(const char* value) override { Name = value ? value : ""; }
  const char* GetCaption() override;
  void SetCaption(const char* value) override { Caption = value ? value : ""; }
  IPtr<IDimAttrs> GetAttrs() override;

  std::string Name;
  IPtr<ILinkInfo> Link;
  std::string Caption;

 private:
  std::unique_ptr<tdDimAttrs> attrs_;
};

class tdDimAttrs : public TInterfacedCollection, public virtual IDimAttrs {
  VQ_OBJECT(tdDimAttrs, TInterfacedCollection)

 public:
  explicit tdDimAttrs(TClass itemClass = nullptr);
  tdDimAttr* Add(const std::string& name, ILinkInfo* link);
  tdDimAttr* Attr(int index) const { return static_cast<tdDimAttr*>(Items(index)); }
  int32_t Count() override { return TCollection::Count(); }
  IPtr<IDimAttr> GetAttr(int32_t index) override;
};

class tdCubeFields : public TInterfacedCollection, public virtual ICubeFields {
  VQ_OBJECT(tdCubeFields, TInterfacedCollection)

 public:
  explicit tdCubeFields(TClass itemClass = nullptr);
  tdCubeField* Field(int index) const { return static_cast<tdCubeField*>(Items(index)); }
  // By FieldName or by Caption, ignoring case; -1 when none.
  int IndexOfName(const std::string& name) const;
  int IndexOfCaption(const std::string& caption) const;
  int32_t Count() override { return TCollection::Count(); }
  // By DimAxis * 1000 + Position, then FieldName ignoring case.
  void Sort() override;
};

class tdCubeFacts : public tdCubeFields, public virtual ICubeFacts {
  VQ_OBJECT(tdCubeFacts, tdCubeFields)

 public:
  explicit tdCubeFacts(TClass itemClass = nullptr);
  tdCubeFact* Fact(int index) const { return static_cast<tdCubeFact*>(Items(index)); }
  IPtr<ICubeFact> FindByCaption(const std::string& caption) const;
  int32_t Count() override { return TCollection::Count(); }
  void Sort() override { tdCubeFields::Sort(); }
  IPtr<ICubeFact> GetFact(int32_t index) override;
  IPtr<ICubeFact> FindFact(const char* name) override;
};

class tdCubeDims : public tdCubeFields, public virtual ICubeDims {
  VQ_OBJECT(tdCubeDims, tdCubeFields)

 public:
  explicit tdCubeDims(TClass itemClass = nullptr);
  tdCubeDim* Dim(int index) const { return static_cast<tdCubeDim*>(Items(index)); }
  tdCubeDim* FindByCaption(const std::string& caption) const;
  int32_t Count() override { return TCollection::Count(); }
  // Sorts, then numbers the rows and the columns from 0 each; every other
  // dimension takes position 0.
  void Sort() override;
  IPtr<ICubeDim> GetDim(int32_t index) override;
  IPtr<ICubeDim> FindDim(const char* name) override;
};

class tdCubeStruct : public TPersistent, public virtual ICubeStruct {
  VQ_OBJECT(tdCubeStruct, TPersistent)

 public:
  // The item classes of the dimensions and facts (null: tdCubeDim and
  // tdCubeFact). The count starts at 1, the creator's: the engine's
  // references never free a structure its creator holds.
  explicit tdCubeStruct(TClass dimClass = nullptr, TClass factClass = nullptr);
  ~tdCubeStruct() override;

  tdCubeFacts* Facts() const { return facts_.get(); }
  tdCubeDims* Dims() const { return dims_.get(); }
  void PutFileName(const std::string& value);
  // Empties both lists, Caption and FileName.
  void Clear();
  // The component text of a TCompCont holding the structure, after Sort.
  void SaveToStream(TStream& stream);
  std::string AsText();
  // Clear, then either component form, then Sort; a stream holding neither
  // leaves the structure empty.
  void LoadFromStream(TStream& stream);
  void LoadFromText(const std::string& text);
  // A text that has to be a structure (a pivot's request): EReadError
  // "The cube structure is not readable" for a text of neither component
  // form, or one that holds no fact and no dimension.
  void LoadFromRequiredText(const std::string& text);
  // Through the source's text, with this structure's own item classes;
  // another class raises the conversion error after clearing.
  void Assign(TPersistent* source) override;
  // The visible facts to facts, the dimensions (sorted) to rows, columns or
  // outer, each text the FieldName (useNames) or the Caption with the item
  // as object. The lists' objects of a previous fill are freed first; an
  // axis outside the three raises "Dimension "%s" has invalid axis: %d".
  void FillFieldLists(bool useNames, TStringList& facts, TStringList& outer, TStringList& columns, TStringList& rows);
  // The levels of the rows (daVertDim) or columns (daHorDim) the engine
  // shows: the axis's drill-down, a negative one or one past its fields
  // showing them all.
  int32_t ShownLevels(tdDimAxis axis) const;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return ++refCount_; }
  int32_t _Release() override;
  IPtr<ICubeFacts> GetFacts() override;
  IPtr<ICubeDims> GetDims() override;
  const char* GetCaption() override { return FCaption.c_str(); }
  void SetCaption(const char* value) override { FCaption = value ? value : ""; }
  const char* GetFileName() override { return FFileName.c_str(); }
  void SetFileName(const char* value) override { PutFileName(value ? value : ""); }
  uint32_t Checksum() override;
  bool GetAllowPivot() override { return FAllowPivot; }
  bool GetAllowFactFilter() override { return FAllowFactFilter; }
  int32_t GetvDrillDown() override { return FvDrillDown; }
  int32_t GethDrillDown() override { return FhDrillDown; }
  void SetvDrillDown(int32_t value) override { FvDrillDown = value; }
  void SethDrillDown(int32_t value) override { FhDrillDown = value; }
  tdPercentState GetPercentState() override { return FPercentState; }
  void SetPercentState(tdPercentState value) override { FPercentState = value; }
  void Sort() override;
  IPtr<ICubeStruct> Clone() override;

  std::string FCaption;
  std::string FFileName = "Cube";
  bool FAllowPivot = true;
  bool FAllowFactFilter = true;
  int32_t FvDrillDown = -1;
  int32_t FhDrillDown = -1;
  tdPercentState FPercentState = ps_none;

 private:
  TClass dimClass_, factClass_;
  std::unique_ptr<tdCubeFacts> facts_;
  std::unique_ptr<tdCubeDims> dims_;
  std::atomic<int32_t> refCount_{1};
};

// The chart of a report as the cube engine draws it; the program only keeps
// the settings with the report and exchanges them with the engine.
class TOlapChartParams : public TPersistent {
  VQ_OBJECT(TOlapChartParams, TPersistent)

 public:
  TOlapChartParams() { Reset(); }
  // Every setting zero, empty or false, the bar widths 70.
  void Reset();
  std::string SaveToText();
  // Reset, then the text (an empty one leaves the defaults).
  void LoadFromText(const std::string& text);

  tdChartType FChartType;
  bool FDefaultProps;
  int32_t FChartWidth, FChartHeight;
  bool FUseSeries, FSwapAxis, FView3D, FLegendVisible, FMarksVisible, FAxisVisible;
  int32_t FLabelsAngle;
  TSeriesMarksStyle FMarkStyle;
  TBrushStyle FLineBrush;
  bool FLineStairs, FLinePoints;
  TSeriesPointerStyle FLinePointStyle;
  bool FPoint3D;
  TBarStyle FBarStyle;
  TMultiBar FMultiBar;
  int32_t FBarWidthPercent;
  bool FUseYOrigin;
  double FYOrigin;
  TBarStyle FHorBarStyle;
  TMultiBar FHorMultiBar;
  int32_t FHorBarWidthPercent;
  bool FAreaStairs;
  TBrushStyle FAreaBrush;
  TMultiArea FMultiArea;
  TSeriesPointerStyle FPointStyle;
  bool FPieCircled;
  int32_t FPieExplodeBiggest;
  TChartListOrder FPieOrder;
  TPieOtherStyle FPieStyle;
  std::string FPieLabel, FPieValue;
  int32_t FFastLineWidth;
};

// The container whose component text stores a structure or chart settings
// on their own: its Obj is the object written and read.
class TCompCont : public TComponent {
  VQ_OBJECT(TCompCont, TComponent)

 public:
  explicit TCompCont(TPersistent* obj = nullptr) : TComponent(nullptr), FObj(obj) {}
  TPersistent* FObj;
};

// The component text of a TCompCont holding obj.
std::string ContainedObjectText(TPersistent* obj);
// Reads either component form of a TCompCont into obj; false when the text
// holds neither.
bool ReadContainedObject(TPersistent* obj, const std::string& text);

}  // namespace vq
