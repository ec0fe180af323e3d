// Loading stored component trees (screen forms, receipt and document layouts)
// into an existing root component through the reflection runtime, and saving
// them back, in the binary or text component-stream form. Event-handler names
// found in a stream are kept in an event list and written back; they are bound
// only to handlers the loading code names, so stored data never picks which
// method runs. Loading runs on the caller's thread; saves with an event list
// must not overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rtl/classes.h"
#include "rtl/filer.h"
#include "rtl/hook.h"

namespace vq {

class TStream;
class TStringList;

// One kept handler name: the component (not owned), its event property, the name.
struct tEventStorage {
  TComponent* Component = nullptr;
  const TPropInfo* PropInfo = nullptr;
  std::string Name;
};

// Handler names per (component, event property), at most one record each.
class tEventList {
 public:
  // Replaces the name of the existing record or appends one.
  void SetName(TComponent* component, const TPropInfo* propInfo, const std::string& name);
  // The name, or the empty string.
  std::string FindName(const TComponent* component, const TPropInfo* propInfo) const;
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const tEventStorage& Items(int index) const { return items_.at(static_cast<size_t>(index)); }

 private:
  std::vector<tEventStorage> items_;
};

// The reader of the binary component stream. Reading errors inside the tree
// (unknown properties and classes, values of the wrong kind) are marked
// handled and skipped; a stream that is cut short or malformed raises
// EComponentStreamError naming the offset.
class tStdFormReader : public TReader {
  VQ_OBJECT(tStdFormReader, TReader)

 public:
  // data: the whole stream from its signature; base: its offset in the source.
  // methodNames (may be null): collects handler names instead of binding them.
  // handlers: published methods of the root that names may be bound to.
  tStdFormReader(std::string_view data, int64_t base, TStringList* methodNames,
                 const std::vector<std::string>* handlers);
  ~tStdFormReader() override;

  // Reads the signature and the root object into root.
  void ReadRootComponent(TComponent* root);
  // The position in the source where reading stands.
  int64_t Position() const { return base_ + static_cast<int64_t>(pos_); }
  // Errors that were marked handled and skipped.
  int HandledErrors() const { return handledErrors_; }

  // With a name list: the name's number in the list (appended when absent)
  // as a code reference; without: the root's published method of that name,
  // when the loading code named it as a handler; else null.
  virtual void* FindMethod(TComponent* root, const std::string& methodName);
  // Creates a child component of a class named in the stream, inside the
  // component whose block holds it; null skips the child. The base creates
  // registered component classes owned by the root.
  virtual TComponent* CreateChild(const std::string& className, TComponent* parent);

  // TReader
  TValueType NextValue() const override;
  int64_t ReadInteger() override;
  bool ReadBoolean() override;
  std::string ReadString() override;
  std::string ReadAnsiString() override;
  std::string ReadBinaryString() override;
  std::string ReadIdent() override;
  double ReadFloat() override;
  void ReadListBegin() override;
  bool EndOfList() const override;
  void ReadListEnd() override;
  Variant ReadVariant() override;
  void SkipValue() override;
  void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                            bool hasData) override;

 private:
  struct Fixup;
  uint8_t Byte();
  uint8_t Peek() const;
  void Need(size_t n) const;
  std::string_view Bytes(size_t n);
  std::string ShortString();
  template <class T>
  T Fixed();
  [[noreturn]] void Invalid(const char* what) const;
  void ReadObject(TComponent* existing, bool isRoot, TComponent* parent);
  void SkipObject();
  void ReadProperties(TPersistent* instance);
  void ReadProperty(TPersistent* instance);
  void ReadPropValue(TPersistent* instance, const TPropInfo* prop);
  void ReadCollection(TCollection* collection);
  void SkipProperty();

  std::string_view data_;
  int64_t base_;
  size_t pos_ = 0;
  TStringList* methodNames_;
  const std::vector<std::string>* handlers_;
  TComponent* root_ = nullptr;
  std::vector<TComponent*> loaded_;  // in reading order
  std::unordered_set<TComponent*> loadedSet_;
  std::vector<std::unique_ptr<Fixup>> fixups_;
  std::string propName_;
  bool propertyDefined_ = false;
  int handledErrors_ = 0;
  int depth_ = 0;
};

// Load flags.
inline constexpr int kLoadCallerHoldsLoading = 1;  // no begin, notify or end of global loading here
inline constexpr int kLoadComponentFormsOnly = 2;  // other streams fail with "Unknown DFM format"
inline constexpr int kLoadWithNetReader = 4;       // read through the object-stream reader

// Reads a stream of any of the three forms into component. Raises Exception
// "Unknown DFM format" for the program's object stream when flag 2 is given
// or no reader for that form is installed, EComponentStreamError for a
// malformed binary or text stream.
void LoadComponentFromStream(TComponent* component, TStream& stream, int flags, tEventList* eventList,
                             const std::vector<std::string>* handlers = nullptr);
// Nothing for an empty text; otherwise LoadComponentFromStream over it.
void LoadComponentFromString(TComponent* component, const std::string& text, int flags, tEventList* eventList,
                             const std::vector<std::string>* handlers = nullptr);
// errorPosition := -1, or the stream position at which loading failed (the
// failure then passes on).
void LoadStoredFormFromString(TComponent* form, const std::string& text, tEventList* eventList, int64_t& errorPosition,
                              const std::vector<std::string>* handlers = nullptr);
// Reads a binary stream at its position into root; with an event list the
// handler names are collected there and every event left empty.
void ReadComponentFromStream(TStream& stream, TComponent* root, bool useNetReader, tEventList* eventList,
                             const std::vector<std::string>* handlers = nullptr);

// Writes the tree of component in the binary form (with the handler names of
// eventList, when given); the text form unless binaryOnly.
std::string SaveComponentToString(TComponent* component, tEventList* eventList, bool binaryOnly);
// Writes the binary form of component's tree to stream.
void WriteComponentToStream(TComponent* component, TStream& stream, tEventList* eventList);

// Reads the program's own object stream into a component (form 0). The
// object-stream library sets it at start-up; by default such streams fail
// with "Unknown DFM format".
extern Hook<void(TComponent*, TStream&)> NetStreamComponentReaderHook;

// Integer types whose values stream as identifiers where they have a name
// (named integer constants): toIdent answers false for a value without one,
// which is written as a number; fromIdent answers false for an unknown name.
// Registered once per type name, at start-up; "TColor" (colour names, read
// only) and "TFontCharset" (charset names) are known from the start.
void RegisterIntegerIdents(const std::string& typeName, std::function<bool(int64_t, std::string&)> toIdent,
                           std::function<bool(std::string_view, int64_t&)> fromIdent);

// While a scope lives on a thread, the component readers on that thread
// create only the component classes its filter accepts; any other class is
// treated as unknown. Scopes nest; the innermost filter decides.
class TComponentClassFilterScope {
 public:
  explicit TComponentClassFilterScope(std::function<bool(TClass)> accepts);
  ~TComponentClassFilterScope();
  TComponentClassFilterScope(const TComponentClassFilterScope&) = delete;
  TComponentClassFilterScope& operator=(const TComponentClassFilterScope&) = delete;

 private:
  friend bool ComponentClassAllowed(TClass cls);
  std::function<bool(TClass)> accepts_;
  const TComponentClassFilterScope* outer_;
};
// False when a filter scope on this thread refuses the class.
bool ComponentClassAllowed(TClass cls);

}  // namespace vq
