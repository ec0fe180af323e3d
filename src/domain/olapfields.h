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

#include "core/sortcollection.h"
#include "core/stdtypes.h"
#include "core/vqclass.h"
#include "refs/dataprovider.h"
#include "rtl/stringlist.h"

namespace vq {

class TReferentItem;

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
  // "F" and the ident as 8 upper-case hexadecimal digits.
  std::string DefaultSysName() const;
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
  std::string FFieldName;
  tdDimAxis FAxis = daNone;
  String255 FUserName;
  String255 FAltUserName;
  TFieldFlags FFlags;
  String255 FFieldFormat;
  int32_t FPosition = -1;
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
  std::string sysFieldName_;
  std::unique_ptr<TStringList> FFactFormula;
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

  int32_t FCountID = 1;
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
