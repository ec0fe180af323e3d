// TPropConv: conversions between database column values and published
// properties, by the property's kind, with a registry of handlers that turn
// object-valued properties (bit sets, string lists, ...) into text and back.
// The registry is process-wide and guarded; conversions are reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rtl/classes.h"
#include "rtl/intf.h"
#include "rtl/typinfo.h"
#include "rtl/varrec.h"

namespace vq {

// Saves and loads objects of one class (and its descendants) as text.
class IObjectSaveLoadIntf : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{2E6B8C3D-4F70-4A19-8D25-7B1E0C9A6F43}");
  virtual bool Supports(TClass objectClass) = 0;
  virtual void Load(const std::string& text, TObject* object) = 0;
  virtual void Save(TObject* object, std::string& text) = 0;

 protected:
  ~IObjectSaveLoadIntf() = default;
};

// The base handler: supports its class and descendants; load and save do
// nothing (descendants fill them).
class TObjectSaveLoadIntf : public TInterfacedObject, public IObjectSaveLoadIntf {
  VQ_OBJECT(TObjectSaveLoadIntf, TInterfacedObject)

 public:
  TObjectSaveLoadIntf() = default;
  explicit TObjectSaveLoadIntf(TClass handled) : handled_(handled) {}
  bool Supports(TClass objectClass) override { return objectClass && objectClass->InheritsFrom(handled_); }
  void Load(const std::string& text, TObject* object) override {}
  void Save(TObject* object, std::string& text) override {}

 private:
  TClass handled_ = nullptr;
};

// Bit sets as their raw bytes in one column.
class TSaveLoadIntf4LongSets : public TObjectSaveLoadIntf {
  VQ_OBJECT(TSaveLoadIntf4LongSets, TObjectSaveLoadIntf)

 public:
  TSaveLoadIntf4LongSets();
  void Load(const std::string& text, TObject* object) override;
  void Save(TObject* object, std::string& text) override;
};

// String lists as their text, one line per string.
class TSaveLoadIntf4TStrings : public TObjectSaveLoadIntf {
  VQ_OBJECT(TSaveLoadIntf4TStrings, TObjectSaveLoadIntf)

 public:
  TSaveLoadIntf4TStrings();
  void Load(const std::string& text, TObject* object) override;
  void Save(TObject* object, std::string& text) override;
};

class TPropConv {
 public:
  static void FromString(TObject* instance, const TPropInfo* prop, const std::string& text);
  static void FromInt64(TObject* instance, const TPropInfo* prop, std::int64_t value);
  static void FromFloat(TObject* instance, const TPropInfo* prop, long double value);
  // A string element goes through FromString, Integer and Int64 through
  // FromInt64, Extended through FromFloat; wide strings as their UTF-8 text.
  static void FromVarRec(TObject* instance, const TPropInfo* prop, const TVarRec& value);
  static std::string ToString(const TObject* instance, const TPropInfo* prop);
  // Handlers are asked in registration order.
  static void RegisterHandler(IPtr<IObjectSaveLoadIntf> handler);
  // Removes a handler registered before (tests, unloading units).
  static void UnregisterHandler(const IPtr<IObjectSaveLoadIntf>& handler);
  // The identifier names of an integer type (colour names and the like):
  // from-string accepts them beside numbers, to-string prefers them.
  // Registers the bit-set and string-list converters once (idempotent).
  static void RegisterStandardHandlers();
  static void RegisterIntegerIdents(const TTypeInfo* type, std::vector<std::pair<std::string, std::int64_t>> idents);
};

// Whether the property holds a TDateTime (days), which columns keep as
// milliseconds when they are integers.
bool IsDateTimeProp(const TPropInfo* prop);

}  // namespace vq
