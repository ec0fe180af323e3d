// Custom properties: item classes register enumerators that describe extra,
// run-time properties as property records shaped like published ones, so the
// inspector, captions and class property lists treat both alike. Records are
// interned: one description always yields the same record address.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/intf.h"
#include "rtl/typinfo.h"

namespace vq {

class TStrings;

// A list of property records as enumerators fill it.
using TPropList = std::vector<const TPropInfo*>;

// The description of one custom property handed to the interning.
struct TCustPropInfo {
  const TTypeInfo* TypeInfo = nullptr;
  std::string Name;
  TPropThunk Getter = nullptr;  // a thunk of the family of TypeInfo's kind
  TPropThunk Setter = nullptr;
  TStoredProc Stored = nullptr;  // null: stored
  std::int32_t Index = kNoIndex;
};

// Describes the custom properties of one item class; the base adds none.
class TCustPropEnumerator {
 public:
  virtual ~TCustPropEnumerator() = default;
  // Appends records (through AddProp/AddIndexedProp) for aClass, or for
  // instance when one is given; captions, when given, gets their captions.
  virtual void Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) {}
};

// Makes a fresh enumerator for one enumeration.
using TCustPropEnumeratorClass = std::unique_ptr<TCustPropEnumerator> (*)();

// Answers which class describes an instance's properties.
class IItemDataTypeResolver : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{87494107-97B0-4E4B-BB01-F76F38CE7709}");
  // True with cls set when this resolver knows the instance.
  virtual bool ResolveDataType(TObject* instance, TClass& cls) = 0;
};

// Appends a registration: enumeratorClass serves itemClass and its descendants.
void RegisterEnumerator(TClass itemClass, TCustPropEnumeratorClass enumeratorClass);
namespace detail {
template <class E>
std::unique_ptr<TCustPropEnumerator> MakeEnumerator() {
  return std::make_unique<E>();
}
}  // namespace detail
template <class E>
void RegisterEnumerator(TClass itemClass) {
  RegisterEnumerator(itemClass, detail::MakeEnumerator<E>);
}
// Removes every registration of enumeratorClass for itemClass (a module or a
// test that goes away takes its enumerators with it).
void UnregisterEnumerator(TClass itemClass, TCustPropEnumeratorClass enumeratorClass);
template <class E>
void UnregisterEnumerator(TClass itemClass) {
  UnregisterEnumerator(itemClass, detail::MakeEnumerator<E>);
}
// Appends a resolver; resolvers are asked in registration order.
void RegisterDataTypeResolver(IItemDataTypeResolver* resolver);

// Interns a description and appends the record to list. A null type record
// fails the assertion "TCustPropsEnums.getTypeInfoPTR: illegal ATypeInfo specified".
void AddProp(TPropList& list, const TTypeInfo* typeInfo, TStoredProc stored, TPropThunk setter, TPropThunk getter,
             std::string_view name);
void AddIndexedProp(TPropList& list, const TTypeInfo* typeInfo, TStoredProc stored, TPropThunk setter,
                    TPropThunk getter, std::int32_t index, std::string_view name);
// The interned record of a description: found again when type record, name
// (without case), index, getter, setter and stored are equal, else made
// with name index 0. Records live until the process ends.
const TPropInfo* InternCustProp(const TCustPropInfo& info);

// Runs every enumerator registered for dataType or an ancestor, in
// registration order; appends their records to propArray from startIndex
// (the array is cut or grown to startIndex + count; untouched when none)
// and answers the count. A null dataType fails the assertion
// "TCustPropsEnums.enumClassTypeProps: illegal ADataType received".
int enumClassTypeProps(TClass dataType, TObject* instance, TStrings* captions, int startIndex,
                       std::vector<const TPropInfo*>& propArray);
int CustomPropsOfClass(TClass cls, std::vector<const TPropInfo*>& propArray, int startIndex);
// The class is resolved by GetDataTypeOf first.
int CustomPropsOfInstance(TObject* instance, std::vector<const TPropInfo*>& propArray, int startIndex);
int CustomPropCaptions(TClass cls, std::vector<const TPropInfo*>& propArray, TStrings* captions);
// The instance's class unless a resolver answers another; null for null.
TClass GetDataTypeOf(TObject* instance);

// Custom properties are on unless the command line holds "noCustProp"
// (after "-" or "/", any case); read once from the process's command line.
bool CustPropsEnabled();
void SetCustPropsEnabled(bool enabled);
// True when args (the program name first) hold the switch "noCustProp".
bool HasNoCustPropSwitch(std::span<const std::string> args);

namespace detail {
inline std::atomic<std::uint64_t> CustPropsGenerationCounter{1};
}
// Changes whenever a registration or the switch changes, so callers may
// cache what they enumerated. Inline: the property lookup by name reads it
// on every call.
inline std::uint64_t CustPropsGeneration() {
  return detail::CustPropsGenerationCounter.load(std::memory_order_acquire);
}
// An enumerator whose answers changed (it read new settings) says so here:
// what callers cached is then enumerated again.
inline void CustPropsChanged() { ++detail::CustPropsGenerationCounter; }

}  // namespace vq
