// User-defined properties of an order: values of the generated property
// types (collection 164) that the station, scripts or outside systems set,
// kept as 8-bit text and as UTF-8. Used by the thread that owns the check.
#pragma once

#include <cstdint>
#include <string>

#include "core/data/sortcollection.h"
#include "refs/storage/dataprovider.h"

namespace vq {

class TGeneratedPropType;

// The ident of the generated property type whose GUID text is name, else of
// the first active type whose system name equals it ignoring case; 0 when none.
int32_t FindTypeIdent(const std::string& name);

// One value, keyed by UNI within its collection.
class TCustomProp : public TIntegerID {
  VQ_OBJECT(TCustomProp, TIntegerID)

 public:
  TCustomProp() = default;
  explicit TCustomProp(int32_t uni) : TIntegerID(uni) {}

  int32_t GetUNI() const { return Ident; }
  void SetUNI(int32_t value) { SetIdent(value); }

  // Looked up once: Sifr from the name when it is 0, then the type of ident
  // Sifr; null when missing.
  TGeneratedPropType* GetPropType();
  // The type exists and its group holds order properties.
  bool IsOrderPropType();
  // The name ignoring case; for an order-property type also its GUID text
  // or its system name.
  bool Matches(const std::string& name);
  // Kind 2: the UTF-8 value with the byte-order mark in front; kind 5: the
  // display name of the referenced item; kind 4: the name of the
  // enumeration value of that GUID (the value itself when there is none).
  std::string GetDisplayValue();

  int32_t Sifr = 0;
  std::string PropName;
  std::string Value;
  int32_t VQPropKind = 0;
  std::string Value_UTF8;

 private:
  TGeneratedPropType* FPropType = nullptr;
  bool FTypeLooked = false;
};

// The custom properties of an order in UNI order.
class TCustomProps : public TFieldedSortCollection {
  VQ_OBJECT(TCustomProps, TFieldedSortCollection)

 public:
  TCustomProps();
  // Loads text (LoadFromString); an empty text gives an empty collection.
  explicit TCustomProps(const std::string& text);

  // A net-stream string; an empty text clears the collection.
  void LoadFromString(const std::string& text);
  std::string SaveToString();

  TCustomProp* GetProp(int32_t index) const { return static_cast<TCustomProp*>(GetItem(index)); }
  // The first position whose property matches name; -1 when none.
  int32_t IndexOf(const std::string& name) const;
  // The 8-bit value of the matching property; empty when none.
  std::string GetValue(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value) { SetValueEx(name, value, false); }
  // Nothing for an empty name or "0"; otherwise the matching property, or a
  // new one with UNI count + 1 and its type looked up by name, takes the
  // value in both forms. An untyped property gets kind 2 for a UTF-8 value
  // and 0 for an 8-bit one.
  void SetValueEx(const std::string& name, const std::string& value, bool isUtf8);
};

}  // namespace vq
