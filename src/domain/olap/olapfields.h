// The field lists of cubes (Tvq7OlapCubeFields, stored as "OlapCubeFields"
// with the key "SIFR" and the owner "REPORT") and of check tables
// (TCheckTableFields, "CheckTableFields" with "NUMINTABLE" and "TABLE"),
// with the published properties the loader, the streams and the domain
// read. Ordering fields on axes and generating names and SQL from them
// belongs to reporting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "refs/storage/dataprovider.h"
#include "rtl/stringlist.h"

namespace vq {

class TReferentItem;
class Tvq7OlapCube;
class Tvq7OlapCubeFields;

// The token of a field name that stands for the cube's name property.
inline constexpr std::string_view kDataNameToken = "!$DATANAME$!";

VQ_ENUM(tdDimAxis, daNone, daFact, daVertDim, daHorDim, daOutDim);
VQ_ENUM(TFieldFlag, tfChangeable, tfReserved01, tfIgnored, tfCalcBeforeGroup, tfReserved04, tfCubePropFilter,
        tfNoMappings);
VQ_SET(TFieldFlags, TFieldFlag);
VQ_ENUM(tdFactAggrID, faNONE, faSUM, faMIN, faMAX, faLAST);
VQ_ENUM(tdFactFlag, ffVisible, ffReserved01, ffAsBasicCurr);
VQ_SET(tdFactFlags, tdFactFlag);
VQ_ENUM(tdDimModifier, dm_none, dm_y_split, dm_q_split, dm_m_split, dm_t_split, dm_w_split, dm_dw_split, dm_d_split,
        dm_date_split, dm_hour_split, dm_min_split, dm_sec_split, dm_time_split, dm_user);
VQ_ENUM(tdDimFlag, dfNone, dfTotal, dfDesc, dfExcludeZeros);
VQ_SET(tdDimFlags, tdDimFlag);
VQ_ENUM(TFieldDateFilterMode, dfmMinMaxValue, dfmXDays, dfmXWeeks, dfmXMonths, dfmXQuarters, dfmXYears);
VQ_ENUM(TFieldFilterMode, ffmNone, ffmFilter, ffmFilterAndData);
VQ_ENUM(TFieldCalculationMode, fcmNone, fcmDefValued, fcmAggregate, fcmDoFormula, fcmCondition, fcmExtSource,
        fcmUndefined, fcmDivision);
VQ_ENUM(tdFactAggrModifier, famNONE, famCOUNT, famMIN, famMAX, famAVG, famAVEDEV, famVAR, famSTDDEV, famVARP,
        famSTDDEVP, famRMS, famRANKUP, famRANKDOWN);
VQ_ENUM(TFieldSubType, sftString, sftFloat, sftQuantity, sftMoney, sftWeight, sftDateTime, sftDate, sftTime, sftPercent,
        sftRate, sftEnum, sftBoolean, sftInteger, sftTimeMin100, sftUTF8);

// One field of a cube; the ident is unique within the cube.
class Tvq7OlapCubeField : public TIntegerID {
  VQ_OBJECT(Tvq7OlapCubeField, TIntegerID)

 public:
  explicit Tvq7OlapCubeField(int32_t ident = 0);
  ~Tvq7OlapCubeField() override;
  TSortCollection* GetOwnerCollection() const override;
  Tvq7OlapCubeFields* GetFieldsOwner() const { return owner_; }
  // Copies the published properties; no automatic renaming meanwhile.
  void Assign(TPersistent* source) override;
  // "F" and the ident as 8 upper-case hexadecimal digits.
  virtual std::string DefaultSysName() const;
  // A name taken from the field name when it is an identifier, made unique
  // among the other fields; DefaultSysName otherwise.
  virtual std::string UniqueSysName() const;
  // At most 60 characters (asserted); may rename the field.
  virtual void SetLinkPath(const std::string& value);
  virtual void SetFieldName(const std::string& value);
  // The stored name with the token replaced by NAME or ALTNAME (inside a
  // cube only), upper-cased.
  std::string GetFieldName() const;
  // The part after the first ":", or the whole resolved name.
  std::string GetFieldNameTail() const;
  // LinkPath less its last step when the field name names a linked property.
  std::string GetKeyLinkPath() const;
  bool IsCalculated() const;
  bool CanBeOnAxis(tdDimAxis axis) const;
  // Whether this field uses the other one (formula text or source ident).
  bool References(const Tvq7OlapCubeField* other) const;
  std::string GetDataAlias() const;
  std::string GetSplitAlias() const;
  int32_t GetOwnerCubeIdent() const;
  // The calculation checks, then the system-name checks; raises the first.
  virtual void Validate();
  void ValidateCalculation();
  void ValidateSysName();
  // Moves the field to the order list of its new axis.
  void SetAxis(tdDimAxis value);
  // The index in the order list of the field's axis; -1 without one.
  virtual int32_t GetPosition() const;
  virtual void SetPosition(int32_t value);
  // Stored, then made unique among the captions of the other fields.
  void SetUserName(const String255& value);
  // FltValueList as packed 32-bit little-endian idents.
  int32_t ValueListCount() const { return int32_t(FFltValueList.size() / 4); }
  int32_t ValueListItem(int32_t index) const;
  void SetValueListCount(int32_t count);
  void SetValueListItem(int32_t index, int32_t value);
  // The stored bounds, or the day numbers of the relative date window.
  int64_t GetFltMinValue() const;
  int64_t GetFltMaxValue() const;
  // Day numbers of the relative window on the current clock; asserts for
  // dfmMinMaxValue.
  int64_t RelativeDateMin() const;
  int64_t RelativeDateMax() const;
  // The stored system name upper-cased (DefaultSysName while none is stored).
  String40 GetSysFieldName() const;
  // Blanks removed, at most 40 characters; a caption that followed the old
  // system name follows the new one.
  void SetSysFieldName(const String40& value);
  // UserName, or the system name when it is empty.
  std::string GetUserName() const;
  // AltUserName while the alternative data language is active, else UserName;
  // the system name when that is empty.
  std::string GetDisplayUserName() const;
  // At most 0 gives 0.0001, above 1 gives 1.
  void SetFactScale(double value);
  // Writing the calculation forces tfCalcBeforeGroup off for aggregates and
  // external sources and on for conditions; an aggregate never takes it.
  void SetCalculationType(TFieldCalculationMode value);
  void SetFlags(TFieldFlags value);
  TStringList* GetFactFormula() const { return FFactFormula.get(); }
  void SetFactFormula(TStringList* value) { FFactFormula->Assign(value); }
  bool GetFieldFlagView(int32_t bit) const { return FFlags.Contains(TFieldFlag(bit)); }
  void SetFieldFlagView(int32_t bit, bool on);
  bool GetFactFlagView(int32_t bit) const { return FFactFlags.Contains(tdFactFlag(bit)); }
  void SetFactFlagView(int32_t bit, bool on);
  bool GetDimFlagView(int32_t bit) const { return FDimFlags.Contains(tdDimFlag(bit)); }
  void SetDimFlagView(int32_t bit, bool on);
  // Views of the two stored bounds.
  bool GetFltBoolean() const { return FFltMinValue != 0; }
  void SetFltBoolean(bool value) { FFltMinValue = FFltMaxValue = value ? 1 : 0; }
  // The bounds of a date field as dates (day numbers).
  double GetFltMinDate() const { return double(GetFltMinValue()); }
  void SetFltMinDate(double v) { FFltMinValue = int64_t(v); }
  double GetFltMaxDate() const { return double(GetFltMaxValue()); }
  void SetFltMaxDate(double v) { FFltMaxValue = int64_t(v); }
  TMoney GetFltMinMoney() const { return TMoney(FFltMinValue); }
  void SetFltMinMoney(TMoney v) { FFltMinValue = v.Value(); }
  TMoney GetFltMaxMoney() const { return TMoney(FFltMaxValue); }
  void SetFltMaxMoney(TMoney v) { FFltMaxValue = v.Value(); }
  TRate GetFltMinRate() const { return TRate(FFltMinValue); }
  void SetFltMinRate(TRate v) { FFltMinValue = v.Value(); }
  TRate GetFltMaxRate() const { return TRate(FFltMaxValue); }
  void SetFltMaxRate(TRate v) { FFltMaxValue = v.Value(); }
  TQuantity GetFltMinQuantity() const { return TQuantity(FFltMinValue); }
  void SetFltMinQuantity(TQuantity v) { FFltMinValue = v.Value(); }
  TQuantity GetFltMaxQuantity() const { return TQuantity(FFltMaxValue); }
  void SetFltMaxQuantity(TQuantity v) { FFltMaxValue = v.Value(); }
  // A bound beyond 32 bits reads 0.
  TPercent GetFltMinPercent() const;
  void SetFltMinPercent(TPercent v) { FFltMinValue = v.Value(); }
  TPercent GetFltMaxPercent() const;
  void SetFltMaxPercent(TPercent v) { FFltMaxValue = v.Value(); }

  bool FIsParam = false;
  std::string FLinkPath;
  // Stored name; read through GetFieldName.
  std::string FFieldName;
  tdDimAxis FAxis = daNone;
  String255 FUserName;
  String255 FAltUserName;
  TFieldFlags FFlags;
  String255 FFieldFormat;
  double FFactScale = 1.0;
  tdFactAggrID FFactAggrID = faSUM;
  tdFactFlags FFactFlags{ffVisible};
  tdDimModifier FDimModifier = dm_none;
  tdDimFlags FDimFlags;
  std::string FOtherSourceType;
  TFieldDateFilterMode FFltDateMode = dfmMinMaxValue;
  uint16_t FFltDateValue = 0;
  TFieldFilterMode FFilterType = ffmNone;
  int64_t FFltMinValue = 0;
  int64_t FFltMaxValue = 0;
  std::string FFltValueList;
  TFieldCalculationMode FCalculationType = fcmNone;
  int32_t FDefValue = 0;
  tdFactAggrModifier FFactModifier = famNONE;
  int32_t FFactSrcFact = 0;
  int32_t FFactNumerator = 0;
  int32_t FFactDenominator = 0;
  int32_t FConditionField = 0;
  std::string FConditionValue;
  std::string FDimDictionary;
  std::string FDimDictField;

 private:
  friend class Tvq7OlapCubeFields;
  bool RenamingAllowed() const;
  void RenameIfDefault();
  Tvq7OlapCube* OwnerCube() const;

  std::string sysFieldName_;
  std::unique_ptr<TStringList> FFactFormula;
  Tvq7OlapCubeFields* owner_ = nullptr;
  int32_t copying_ = 0;
};

class Tvq7OlapCubeFields : public TFieldedSortCollection {
  VQ_OBJECT(Tvq7OlapCubeFields, TFieldedSortCollection)

 public:
  Tvq7OlapCubeFields();
  // "SIFR" for the item key, "REPORT" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
  // A field made with a larger ident raises CountID to it.
  TIdentItem* CreateItem(int32_t ident) override;
  // Increments CountID and answers it.
  int32_t NextIdent() { return ++FCountID; }
  Tvq7OlapCubeField* FindByIdent(int32_t ident);
  Tvq7OlapCubeField* ItemAt(int32_t index) const;
  Tvq7OlapCubeField* FindByLinkAndName(const std::string& linkPath, const std::string& name, tdDimModifier modifier);
  Tvq7OlapCubeField* FindByName(const std::string& name, bool bySysName);
  bool HasLinkPrefix(const std::string& path) const;
  // Counts the dimensions and facts; 7021 at the first repeated caption.
  void CountAxes(int32_t& dims, int32_t& facts);
  // For a non-empty list: CountAxes, 596 without facts, 597 without dimensions.
  void CheckStructure();
  // 576 when another field refers to this one; nothing while assigning.
  void CheckNotReferenced(Tvq7OlapCubeField* field);
  // The owner cube's ident, else the one given to setCubeSIFR.
  int32_t GetCubeIdent() const;
  void setCubeSIFR(int32_t ident);
  // Copies in assigning mode: positions are placed verbatim.
  void Assign(TPersistent* source) override;
  // Deleting runs CheckNotReferenced first.
  void DeleteAt(int32_t index);
  bool BeforeItemChange(TIdentItem*& item, int change) override;
  void AtInsert(int32_t index, void* item) override;
  void AtDelete(int32_t index) override;
  void FreeItem(void* item) override;
  // The order list of an axis (facts, horizontal or vertical dimensions);
  // null for the others. Entries may be null after a verbatim placement.
  std::vector<Tvq7OlapCubeField*>* OrderList(tdDimAxis axis);
  const std::vector<Tvq7OlapCubeField*>* OrderList(tdDimAxis axis) const;
  bool IsAssigning() const { return assigning_ > 0; }
  void BeginAssigning() { ++assigning_; }
  void EndAssigning() { --assigning_; }
  bool SubstitutionSuspended() const { return noSubstitution_ > 0; }
  void SuspendSubstitution() { ++noSubstitution_; }
  void ResumeSubstitution() { --noSubstitution_; }

  int32_t FCountID = 1;
  // The cube that owns these fields; null for a free-standing list.
  Tvq7OlapCube* OwnerCube = nullptr;

 private:
  friend class Tvq7OlapCubeField;
  void Unlist(Tvq7OlapCubeField* field);

  std::vector<Tvq7OlapCubeField*> facts_, horDims_, vertDims_;
  int32_t cubeIdent_ = 0;
  int32_t assigning_ = 0;
  int32_t noSubstitution_ = 0;
};

// One column of a check table; the ident is its number in the table.
class TCheckTableField : public TIntegerID {
  VQ_OBJECT(TCheckTableField, TIntegerID)

 public:
  explicit TCheckTableField(int32_t ident = 0) : TIntegerID(ident) {}
  // FieldName when the caption is empty.
  dynstr040 GetName() const;

  int32_t FTable = 0;
  String32 FFieldName;
  TFieldSubType FSubType = sftString;
  std::string FTypeName;
  tdDimAxis FAxis = daNone;
  TFieldFlags FFlags;
  dynstr040 FGroup;
  dynstr040 FName;
  String255 FDesc;
};

class TCheckTableFields : public TFieldedSortCollection {
  VQ_OBJECT(TCheckTableFields, TFieldedSortCollection)

 public:
  TCheckTableFields();
  // "NUMINTABLE" for the item key, "TABLE" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
  // A field made in the fields of a table takes the table's ident: the owner
  // column is not read back into the field.
  TIdentItem* CreateItem(int32_t ident) override;

  // The table that owns these fields; null for a loose list.
  TReferentItem* Owner = nullptr;
};

}  // namespace vq
