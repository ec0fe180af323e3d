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

#include "refs/netformat.h"
#include "rtl/classes.h"

namespace vq {

class TSortCollection;
class TIdentItem;
class TNetReader;
class Variant;

// Implemented by sorted collections that follow a read item by item.
class INetReadNotify {
 public:
  virtual ~INetReadNotify() = default;
  // True asks the reader to compare each existing item before and after.
  virtual bool DetectsChanges(TNetReader& reader) { return false; }
  // After an item was read; changed is true unless a comparison found no difference.
  virtual void ItemRead(TIdentItem* item, bool isNew, bool changed) {}
  // An item failed; clearing reraise skips that item and goes on.
  virtual void ItemReadError(TIdentItem* item, bool isNew, bool& reraise) {}
};

// The class library's value reader: what defined properties read through.
class TReader : public TFiler {
  VQ_OBJECT(TReader, TFiler)

 public:
  // The tag of the next value, not consumed.
  TNetTag NextValue() const { return data_.PeekTag(); }
  int64_t ReadInteger() { return data_.ReadInteger(); }
  bool ReadBoolean();
  // Any string value as UTF-8.
  std::string ReadString();
  std::string ReadIdent();
  // Extended or integer values.
  double ReadFloat();
  void ReadListBegin() { data_.ExpectTag(TNetTag::List, "list"); }
  bool EndOfList() const { return data_.PeekTag() == TNetTag::End; }
  void ReadListEnd() { data_.ExpectTag(TNetTag::End, "list end"); }
  // A variant by tag; an unknown tag raises EReadError "Stream read error".
  Variant ReadVariant();
  // Skips one value (with its structure lists).
  virtual void SkipValue() = 0;

 protected:
  TReader() = default;
  TNetDataReader data_;
};

class TNetReader : public TReader {
  VQ_OBJECT(TNetReader, TReader)

 public:
  // A reader over a structure part and a data part; both must outlive it.
  TNetReader(const void* struc, size_t strucSize, const void* data, size_t dataSize);

  // Reads the whole object into obj: a sorted collection after its collection
  // tag, a keyed item, or a property list. The class name is not compared.
  void ReadInto(TObject& obj);
  // Creates an object of the stream's class when it is registered, inherits
  // from expected and can be created (sorted collection, auto-create
  // persistent, keyed item); anything else raises error 335.
  std::unique_ptr<TObject> ReadNew(TClass expected);
  // Data bytes consumed so far.
  size_t DataPosition() const { return data_.Position(); }

  void SkipValue() override;
  void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                            bool hasData) override;

  bool PlainMode = false;
  uint8_t Level = 1;
  // The root whose published methods method values name.
  TObject* MethodRoot = nullptr;

 private:
  struct TCacheEntry {
    TClass cls = nullptr;
    const TPropInfo* prop = nullptr;
  };
  using TPositionCache = std::vector<TCacheEntry>;

  std::string ReadClassName();
  void ReadObjectBody(TObject& obj, bool created);
  void ReadPropertyList(TObject* obj, TPositionCache* cache);
  void ReadProperty(TObject* obj, std::string_view name, TCacheEntry* cached);
  void ReadPropValue(TObject* obj, const TPropInfo* prop);
  void ReadObjectValue(TObject* obj, const TPropInfo* prop);
  void ReadCollection(TCollection* collection);
  void ReadSortCollection(TObject* obj, TSortCollection* collection);
  void ReadKeyedItem(TObject& obj, TIdentItem* item, bool created);
  void ReadItemNotified(TSortCollection* collection, TIdentItem* item, bool isNew, TPositionCache* cache,
                        size_t itemList);
  void SkipPropertyList();
  void SkipCollection();
  void Enter();
  void Leave() { --depth_; }
  [[noreturn]] void InvalidValue() const;

  TNetStructReader struc_;
  std::string pendingName_;
  int depth_ = 0;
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
// ReadObjectFromNetStream over the bytes of a single-stream object.
bool NetStringToObject(TObject& obj, const std::string& bytes);

}  // namespace vq
