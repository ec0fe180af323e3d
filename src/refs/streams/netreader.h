// The object reader: reads net object streams back into objects, mapping the
// names of the structure part onto the reading class (so streams of other
// program versions load) and keeping sorted collections in step by ident.
// The stream is untrusted: sizes are checked before allocating, classes are
// created only when registered and expected, malformed input raises
// ENetStreamError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refs/streams/netformat.h"
#include "refs/streams/netreadnotify.h"
#include "rtl/classes.h"
#include "rtl/filer.h"

namespace vq {

class TSortCollection;
class TIdentItem;
class TNetReader;
class Variant;
class ITransportStream;

// What reading a keyed item's image set, value by value, so that a caller
// can tell later whether the image is all the item holds (see
// TNetWriter::ImageIsObject). exact stays false when the image held
// anything else: a value of another kind, an unknown or dotted name, a
// refused item, bytes after the object.
struct TNetReadEcho {
  struct TValue {
    const TPropInfo* prop = nullptr;
    int64_t ordinal = 0;
    double number = 0;
    std::string text;
  };
  bool exact = false;
  // The class of the object read into when the image named that very class.
  TClass cls = nullptr;
  int32_t ident = 0;
  std::vector<TValue> values;
  size_t count = 0;  // values in use; the rest keep their text buffers

  void Restart() {
    exact = true;
    cls = nullptr;
    count = 0;
  }
  TValue& Add(const TPropInfo* prop) {
    if (count == values.size()) values.emplace_back();
    TValue& v = values[count++];
    v.prop = prop;
    return v;
  }
};

class TNetReader : public TReader {
  VQ_OBJECT(TNetReader, TReader)

 public:
  // A reader over a structure part and a data part; both must outlive it.
  TNetReader(const void* struc, size_t strucSize, const void* data, size_t dataSize);

  // Reads the whole object into obj: a component tree (its owned components
  // are destroyed first), a sorted collection after its collection tag, a
  // keyed item, or a property list. The class name (none in the plain
  // form) is not compared.
  void ReadInto(TObject& obj);
  // Creates an object of the stream's class when it is registered, inherits
  // from expected and can be created (component, sorted collection,
  // auto-create persistent, keyed item); anything else raises error 335.
  std::unique_ptr<TObject> ReadNew(TClass expected);
  // Reads "TPF0" and a component tree into root at the data position (also
  // in the plain form): root's name and properties, then each child created
  // by its registered class with root as owner ("Class %s not found"
  // otherwise); component references are resolved by name at the end and
  // every component read gets Loaded. A failing child is freed again.
  void ReadComponentTree(TComponent& root);
  // Reads a sorted collection given as a value (a defined property's): the
  // collection tag, its own properties and its items, kept by ident.
  void ReadSortCollectionValue(TSortCollection& collection);
  // Data bytes consumed so far.
  size_t DataPosition() const { return data_.Position(); }
  // ReadInto over single-stream bytes of a keyed item whose structure part
  // is that of the last image of its class read through its kept list, in
  // fewer steps and with the same effects; false, with nothing read or
  // changed, for any other bytes. consumed tells how many bytes it took.
  static bool ReadKnownImage(TObject& obj, const void* data, size_t size, TNetReadEcho* echo, size_t& consumed);

  // The values of defined properties (TReader).
  TValueType NextValue() const override { return static_cast<TValueType>(data_.PeekTag()); }
  int64_t ReadInteger() override { return data_.ReadInteger(); }
  bool ReadBoolean() override;
  // Any string value as UTF-8; 8-bit strings through the text codec.
  std::string ReadString() override;
  std::string ReadAnsiString() override;
  std::string ReadBinaryString() override;
  std::string ReadIdent() override;
  double ReadFloat() override;
  void ReadListBegin() override { data_.ExpectTag(TNetTag::List, "list"); }
  bool EndOfList() const override { return data_.PeekTag() == TNetTag::End; }
  void ReadListEnd() override { data_.ExpectTag(TNetTag::End, "list end"); }
  // A variant by tag; an unknown tag raises EReadError "Stream read error".
  Variant ReadVariant() override;
  void SkipValue() override;
  void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                            bool hasData) override;

  bool PlainMode = false;
  uint8_t Level = 1;
  // Filled by ReadInto when set (see TNetReadEcho).
  TNetReadEcho* Echo = nullptr;
  // The root whose published methods method values name.
  TObject* MethodRoot = nullptr;

 private:
  struct TCacheEntry {
    TClass cls = nullptr;
    const TPropInfo* prop = nullptr;
  };
  // How a value of a kept list is read when its tag is the common one for
  // the property's kind; any other tag takes ReadPropValue.
  enum class TReadOp : uint8_t { Integer, Int64, Enum, Float, String, General };
  struct TReadStep {
    const TPropInfo* prop = nullptr;
    TPropThunk setter = nullptr;
    TReadOp op = TReadOp::General;
    bool boolean = false;   // an enumeration that names False and True first
    bool dateTime = false;  // a float whose integer values are milliseconds
  };
  struct TPositionCache {
    std::vector<TCacheEntry> entries;
    // The structure bytes of the last list read through the cache when each
    // of its names was a value of the object's own class that reads no
    // structure itself: a list of the same bytes, class and level reads its
    // values in that order without looking at a name, through steps.
    std::string list;
    TClass listClass = nullptr;
    uint8_t listLevel = 0;
    std::vector<TReadStep> steps;
    // The whole structure part of the last image of the class read at the
    // top of a reader whose item list is `list`, behind the class name and
    // an empty list of collection properties: an image of that structure
    // part is read by ReadKnownImage. Empty whenever `list` is not kept.
    std::string image;
    bool imageNamesClass = false;  // the name the image gives is the class's own
  };

  struct TFixup {
    TObject* instance;
    const TPropInfo* prop;
    std::string reference;
  };

  // Valid while the structure bytes live.
  std::string_view ReadClassName();
  void ReadComponentPrefix();
  void ReadComponentData(TComponent& component);
  void ReadChildComponent();
  TComponent* FindReference(TComponent& root, std::string_view reference) const;
  void ResolveFixups(TComponent& root);
  void SkipComponentTree();
  void SkipComponent();
  void ReadObjectBody(TObject& obj, bool created);
  void ReadPropertyList(TObject* obj, TPositionCache* cache);
  void ReadProperty(TObject* obj, std::string_view name, TCacheEntry* cached);
  void ReadPropValue(TObject* obj, const TPropInfo* prop);
  static TReadStep PlanStep(const TPropInfo* prop);
  // With kEcho, Echo is set and records each value.
  template <bool kEcho>
  [[gnu::hot]] void ReadPlannedValues(TObject* obj, const std::vector<TReadStep>& steps);
  // False, with nothing consumed, when the value's tag is not the step's own.
  template <bool kEcho>
  [[gnu::always_inline]] inline bool ReadPlannedValue(TObject* obj, const TReadStep& step, TNetReadEcho::TValue*& out);
  // Inside a catch: raises what ReadPropValue raises for the exception in flight.
  [[noreturn]] static void PropertyReadFailed(const TObject* obj, const TPropInfo* prop);
  void ReadObjectValue(TObject* obj, const TPropInfo* prop);
  void ReadCollection(TCollection* collection);
  void ReadSortCollection(TObject* obj, TSortCollection* collection);
  void ReadKeyedItem(TObject& obj, TIdentItem* item, bool created);
  // With known, the list at the structure position is cache's kept list.
  void ReadItemNotified(TSortCollection* collection, TIdentItem* item, bool isNew, TPositionCache* cache,
                        size_t itemList, bool known = false);
  // The values of cache's kept list, which the structure position stands at;
  // ReadKeptList enters the list's level first.
  [[gnu::always_inline]] inline void ReadKeptValues(TObject* obj, const TPositionCache& cache);
  void ReadKeptList(TObject* obj, const TPositionCache& cache);
  // The thread's kept lists of keyed items of cls; made when make is set,
  // else null when there are none.
  static TPositionCache* KeyedItemCache(TClass cls, bool make);
  static thread_local TClass lastKeyedClass_;
  static thread_local TPositionCache* lastKeyedCache_;
  void SkipPropertyList();
  void SkipCollection();
  void Enter();
  void Leave() { --depth_; }
  [[noreturn]] void InvalidValue() const;

  TNetDataReader data_;
  TNetStructReader struc_;
  std::string pendingName_;
  int depth_ = 0;
  TComponent* treeRoot_ = nullptr;  // the tree being read, if any
  std::vector<TFixup> fixups_;
  std::vector<TComponent*> loaded_;
  std::string text_;  // a string value on its way to its property
};

// Reads one object into obj from a single-stream dataStream (strucStream null)
// or the two parts; false when the stream holds nil. The data stream is left
// just behind the object.
bool ReadObjectFromNetStream(TObject& obj, TStream* strucStream, TStream& dataStream);
// Creates the object the stream holds (see TNetReader::ReadNew); null for nil.
std::unique_ptr<TObject> CreateObjectFromNetStream(TClass expected, TStream* strucStream, TStream& dataStream);
// The same over bytes in memory: reads one single-stream object from the
// start of data and answers in consumed how many bytes it took.
std::unique_ptr<TObject> CreateObjectFromNetBytes(TClass expected, const void* data, size_t size, size_t& consumed);
// ReadObjectFromNetStream over transport streams (strucTransport may be null).
bool ReadObjectFromTransportStreams(TObject& obj, ITransportStream* strucTransport, ITransportStream* dataTransport);
// ReadObjectFromNetStream over the bytes of a single-stream object.
bool NetStringToObject(TObject& obj, const std::string& bytes);
// The same, telling echo what the read set.
bool NetStringToObject(TObject& obj, const std::string& bytes, TNetReadEcho& echo);
// The class name single-stream bytes of an object begin with; empty for
// bytes in the plain form. Raises ENetStreamError for bytes too short for
// their structure.
std::string NetStreamClassName(const std::string& bytes);
// The class that the single-stream bytes of an item name, when it is
// registered, descends from collection's item class and can be created;
// null otherwise (logged 335), so the item class serves. Raises
// ENetStreamError for bytes too short for their structure.
TClass NetStreamItemClass(TSortCollection* collection, const std::string& bytes);

}  // namespace vq
