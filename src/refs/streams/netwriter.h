// The object writer: turns an object and its published properties into the
// net object stream (structure part with the names, data part with the values),
// selected by a property mask, with item filters and a per-pass property-list
// cache. In plain mode it writes names inline (the base of the XML form).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refs/streams/netformat.h"
#include "refs/streams/propmasks.h"
#include "rtl/classes.h"
#include "rtl/filer.h"

namespace vq {

class TSortCollection;
class TIdentItem;
struct TNetReadEcho;
struct TNetImageCopy;
class Variant;
class ITransportStream;
struct Currency;

// Conversion of 8-bit string properties between the program's UTF-8 and the
// bytes of the stream. The default writes ASCII as it is and any other text
// as byte-order mark + UTF-8 (which every station reads as UTF-8), and reads
// a leading mark away; a code-page layer may install its own.
struct TNetTextCodec {
  std::function<std::string(const TObject* instance, const TPropInfo* prop, const std::string& utf8)> ToStream;
  std::function<std::string(const TObject* instance, const TPropInfo* prop, const std::string& bytes)> FromStream;
  // ASCII passes both ways unchanged: neither conversion is asked for it.
  bool AsciiUnchanged = false;
  // Whether ToStream may now write a text otherwise than the default does
  // (the image copy of a written object is taken only while it may not);
  // none: always.
  std::function<bool()> MayChangeText;
};
void SetNetTextCodec(TNetTextCodec codec);
std::string NetTextToStream(const TObject* instance, const TPropInfo* prop, const std::string& utf8);
std::string NetTextFromStream(const TObject* instance, const TPropInfo* prop, const std::string& bytes);
namespace netdetail {
// Whether a conversion from the stream is installed (SetNetTextCodec).
extern std::atomic<bool> gHasFromStream;
void NetTextFromStreamConverted(const TObject* instance, const TPropInfo* prop, std::string& text);
}  // namespace netdetail
// The same in place: a text read from a stream becomes the program's own.
// Inline: a commit reads texts that mostly need no codec and start with no
// byte order mark, and those are left as they are.
inline void NetTextFromStreamInPlace(const TObject* instance, const TPropInfo* prop, std::string& text) {
  if (netdetail::gHasFromStream.load(std::memory_order_relaxed) || (!text.empty() && text[0] == '\xEF'))
    netdetail::NetTextFromStreamConverted(instance, prop, text);
}

class TNetWriter;

// A link of the item filter chain: may clear accept to leave an item out.
class INetWriterFilter {
 public:
  virtual ~INetWriterFilter() = default;
  virtual void SetNext(std::shared_ptr<INetWriterFilter> next) = 0;
  // collection is null for a keyed item written on its own.
  virtual void Filter(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) = 0;
};

// Ends every structured writer's chain: accept and the item's transfer check.
class TTransferNetWriterFilterClass : public INetWriterFilter {
 public:
  void SetNext(std::shared_ptr<INetWriterFilter>) override {}
  void Filter(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) override;
};

// Base of filters in front of the chain: keeps the next link.
class TChainNetWriterFilterClass : public INetWriterFilter {
 public:
  void SetNext(std::shared_ptr<INetWriterFilter> next) override { next_ = std::move(next); }

 protected:
  // Passes the call on to the next filter, when there is one.
  void CallNext(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) {
    if (next_) next_->Filter(writer, collection, accept, item);
  }

 private:
  std::shared_ptr<INetWriterFilter> next_;
};

// An optional source of the items of sorted collections.
class ISortColProvider {
 public:
  virtual ~ISortColProvider() = default;
  virtual int32_t GetItemCount(TSortCollection* collection) = 0;
  virtual TIdentItem* GetItem(TSortCollection* collection, int32_t index) = 0;
};

// Writes one method-typed property in place of the default (name and value,
// or nothing): component streams that keep a list of their handlers.
using TMethodPropWriter = std::function<void(TNetWriter& writer, TObject* instance, const TPropInfo* prop)>;

// Builds the raw property list of a class (default: its published properties).
using TPropListBuilder = std::function<std::vector<const TPropInfo*>(TClass cls)>;

class TNetWriter : public TWriter {
  VQ_OBJECT(TNetWriter, TWriter)
  friend void ObjectToNetString(TObject* obj, std::string& out);
  friend void NetImageCopyToString(const TNetImageCopy& copy, std::string& out);

 public:
  // Structured writer, single-stream form: StrucSize, structure and data are
  // written at the stream's position by Finish. mask as for CreateMask.
  TNetWriter(TStream& stream, std::string_view mask);
  // Structured writer, two-stream form.
  TNetWriter(TStream& strucStream, std::string_view mask, TStream& dataStream);
  // Plain writer (names inline); PlainXml prepares the stream for the XML form.
  enum class TPlain { Plain, PlainXml };
  TNetWriter(TStream& stream, TPlain mode);
  // Structured writer, single-stream form, whose Finish sets out to the bytes.
  TNetWriter(std::string& out, std::string_view mask);
  // A plain writer that keeps its data part in memory (DataBytes) for a
  // subclass that converts it itself.
  explicit TNetWriter(TPlain mode);
  // Finishes when the caller has not; a failure there is swallowed, so
  // callers that need to know call Finish themselves.
  ~TNetWriter() override;

  // Writes obj (nothing for null). Raises on failing properties (323), items
  // (324) and broken masks (336).
  void WriteObject(TObject* obj);
  // Writes the streams out: in the single-stream form StrucSize (the length of
  // the structure, also when no value followed), structure and data; four
  // zero bytes when no object was written. Idempotent.
  void Finish();

  // Whether an image that echo says was read into obj (NetStringToObject)
  // is what ObjectToNetString writes for obj now, value for value: obj's
  // class and ident, exactly the properties the whole-mask plan writes, in
  // its order, each holding the value read, nothing defined beyond them,
  // and an item the transfer filter passes. A reader takes the same values
  // from either; false whenever that cannot be shown.
  static bool ImageIsObject(TObject* obj, const TNetReadEcho& echo);
  // Keeps in copy the values ObjectToNetString writes for obj now, when the
  // whole-mask plan alone writes them: a keyed item of plain values only,
  // nothing defined beyond them, passed by the transfer filter, every
  // enumeration in its range, no text conversion installed. Otherwise false,
  // with copy empty, and the stream is the way.
  static bool CopyImage(TObject* obj, TNetImageCopy& copy);

  // Puts filter in front of the chain.
  void AddFilter(std::shared_ptr<INetWriterFilter> filter);
  // Writes collection as the value of the property being written (a
  // defined property's value), as a collection-typed property's is.
  void WriteSortCollectionValue(TSortCollection* collection);

  void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                            bool hasData) override;

  // The values of defined properties (TWriter), in the net stream's forms.
  void WriteInteger(int64_t value) override { data_.WriteInteger(value); }
  void WriteBoolean(bool value) override { data_.WriteBoolean(value); }
  // ASCII as string, other text as UTF-8 string.
  void WriteString(std::string_view utf8) override { data_.WriteString(utf8); }
  void WriteWideString(std::string_view utf8) override { data_.WriteWideString(utf8); }
  // Bytes as they are, tag by length.
  void WriteAnsiString(std::string_view bytes) override { data_.WriteAnsiString(bytes); }
  void WriteBinaryString(std::string_view bytes) override { data_.WriteBinary(bytes); }
  void WriteFloat(double value) override { data_.WriteExtended(value); }
  void WriteSingle(float value) override { data_.WriteSingle(value); }
  void WriteCurrency(int64_t scaled) override { data_.WriteCurrency(scaled); }
  void WriteDate(double value) override { data_.WriteDate(value); }
  void WriteIdent(std::string_view ident) override { data_.WriteIdent(ident); }
  void WriteListBegin() override { data_.WriteTag(TNetTag::List); }
  void WriteListEnd() override { data_.WriteTag(TNetTag::End); }
  // A variant by its type; an array variant raises EWriteError "Stream write error".
  void WriteVariant(const Variant& value) override;
  // Bytes of the data part written so far.
  const std::string& DataBytes() {
    data_.Flush();
    return dataBytes_;
  }

  std::string PropPrefix;
  TObject* MethodRoot = nullptr;
  bool PlainMode = false;
  bool AppendStructure = true;
  bool WriteAll = true;
  bool XmlReady = false;
  uint8_t Level = 0;
  std::shared_ptr<ISortColProvider> ItemProvider;
  TPropListBuilder PropListBuilder;
  TMethodPropWriter OnWriteMethodProp;

  // Writes a property name: inline in the plain form, into the structure
  // otherwise, with PropPrefix in front.
  // stable: name lives as long as the writer (a property record's name).
  void WritePropName(std::string_view name, bool stable = false) {
    if (PropPrefix.empty()) return WriteName(name, stable);
    nameBuffer_.assign(PropPrefix).append(name);
    WriteName(nameBuffer_);
  }

 protected:
  // Plain XML-ready writers write variant strings as wide strings.
  bool VariantStringsWide = false;
  // Off: every property of every item goes the general way, name by name
  // (for a writer that must see each property).
  bool UsePlans = true;
  std::string dataBytes_;
  TNetDataWriter data_{dataBytes_};

  // The object's class and properties; overridable by the XML writer.
  virtual void WriteProperties(TObject* obj);
  virtual bool MatchesMask(std::string_view upperName, std::string_view className) const;
  virtual bool WritesIdents() const { return PlainMode; }
  // Stored as the class declares it (a stored method is not evaluated); every
  // property when the stream is XML-ready.
  bool PropIsStored(const TObject*, const TPropInfo* prop) const {
    return XmlReady || prop->StoredProc || prop->StoredConst;
  }
  virtual bool AcceptsReadOnly() const { return XmlReady; }
  virtual void WriteStrValue(const TObject* instance, const TPropInfo* prop, const std::string& utf8);
  virtual void WriteSortCollection(TObject* obj, TSortCollection* collection);

  void WriteRoot(TObject* obj);
  // Empties the data part of a writer without stream.
  void ClearData() {
    dataBytes_.clear();
    data_.Restart();
  }
  void WriteName(std::string_view name, bool stable = false);
  void EndList();
  void SkipList();
  // The property list of a class under the current mask, built once per pass.
  const std::vector<const TPropInfo*>& PropList(TClass cls);
  std::vector<const TPropInfo*> BuildPropList(TClass cls);
  void ClearPropLists();
  const TMask* Mask() const { return mask_; }
  void SetMask(const TMask* mask) { mask_ = mask; }
  // Replaces the writer's own mask (CreateMask of text).
  void SetRootMask(std::string_view text) {
    rootMask_ = CreateMask(text);
    mask_ = rootMask_.get();
  }
  // Sub-mask and items mask of a mask, made once per writer.
  const TMask* SubMaskOf(const TMask* mask, const std::string& upperName);
  const TMask* ItemsMaskOf(const TMask* mask);

 private:
  void Init(std::string_view mask);
  // What the writer keeps per class and mask for one pass: the property list
  // and, made at the first item written in the structured form, the plan.
  struct TWritePlan;
  struct TProbeWriter;
  struct TClassEntry {
    std::vector<const TPropInfo*> props;
    bool persistent = false;
    std::shared_ptr<const TWritePlan> plan;
  };
  TClassEntry& EntryOf(TClass cls);
  // The root object's entry from the thread's cache of the one-object
  // writers, which all use the whole mask: kept from one write to the next.
  TClassEntry& SharedEntryOf(TClass cls);
  std::shared_ptr<const TWritePlan> BuildPlan(const TClassEntry& entry);
  // Whether items go by the plan now: structured, every value written, no prefix.
  bool PlanApplies() const {
    return UsePlans && !PlainMode && !XmlReady && WriteAll && PropPrefix.empty() && !WritesIdents();
  }
  void WritePlanned(TObject* obj, const TWritePlan& plan);
  // The same from the values CopyImage kept.
  void WriteCopied(const TWritePlan& plan, const TNetImageCopy& copy);
  // Appends names (length-prefixed, as the structure holds them) or checks
  // that the structure holds them here; false when it holds something else.
  // foundAt and foundEdits remember the last place found, to skip the
  // comparison while the structure there is unchanged.
  bool PlaceNames(std::string_view names, size_t& foundAt, uint64_t& foundEdits);
  void WriteProperty(TObject* obj, const TPropInfo* prop);
  void WritePropertyValue(TObject* obj, const TPropInfo* prop);
  // An enumeration's value v: an ident, a boolean tag or the number.
  void WriteEnumValue(TObject* obj, const TPropInfo* prop, int64_t v);
  void WriteObjectProp(TObject* obj, const TPropInfo* prop);
  void WriteCollection(TCollection* collection);
  void WriteKeyedItem(TObject* obj, TIdentItem* item);
  struct TItemLists;
  // An item whose class is not the collection's item class: its class name,
  // then the item against the list of its class.
  void WriteItemOfOtherClass(TItemLists& lists, TIdentItem* item);
  // Behind the item list: the block of the other classes' lists.
  void CloseItemLists(TItemLists& lists);
  // "TPF0", then root and its children (GetChildren) depth first.
  void WriteComponentTree(TComponent* root);
  void WriteComponent(TComponent* component);
  void WriteComponentProp(const TPropInfo* prop, TComponent* component);
  // How a component property names its value inside a tree; empty: not written.
  std::string ComponentReference(TComponent* component) const;
  bool AtListEnd(size_t pos) const;

  TObject* defining_ = nullptr;  // the object whose DefineProperties runs
  // While set, defined properties are only noted in probedData_ (would they be written?).
  bool probing_ = false;
  bool probedData_ = false;
  // What the writer knows of a property's type, found once per type record.
  struct TTypeFacts {
    int64_t falseValue = INT64_MIN;  // ordinals named "False" and "True"
    int64_t trueValue = INT64_MIN;
  };
  const TTypeFacts& FactsOf(const TTypeInfo* type);

  TStream* stream_ = nullptr;
  TStream* dataStream_ = nullptr;
  std::string* outString_ = nullptr;
  // Bytes kept free in front of the data for the header (string form).
  size_t dataGap_ = 0;
  static constexpr uint32_t kMaxKeptHeader = 65536;
  std::string nameBuffer_;
  std::string strBuffer_;
  int rootDepth_ = 0;
  // The entry used last, so items of one class find it at once.
  TClass lastClass_ = nullptr;
  const TMask* lastMask_ = nullptr;
  TClassEntry* lastEntry_ = nullptr;
  const TTypeInfo* lastType_ = nullptr;
  const TTypeFacts* lastFacts_ = nullptr;
  std::map<const TTypeInfo*, TTypeFacts> typeFacts_;
  bool twoStreams_ = false;
  // Set for the writers of ObjectToNetString (mask "*", no property list
  // builder, no filter of their own): their root entries are shared.
  bool sharedEntries_ = false;
  bool finished_ = false;
  bool wroteObject_ = false;
  std::string struc_;
  // The stable name last found equal at each structure position: later items
  // skip comparing it again. Positions hold while the structure only grows at its end.
  std::vector<const char*> verifiedNames_;
  // Counts changes to bytes already in the structure (not appends at its
  // end): a range found equal stays equal while the count stands.
  uint64_t strucEdits_ = 0;
  void StructureEdited() {
    verifiedNames_.clear();
    ++strucEdits_;
  }
  size_t strucPos_ = 0;
  std::shared_ptr<INetWriterFilter> filter_;
  TMaskPtr rootMask_;
  const TMask* mask_ = nullptr;
  std::map<std::pair<const TMask*, std::string>, TMaskPtr> subMasks_;
  std::map<const TMask*, TMaskPtr> itemsMasks_;
  std::map<std::pair<TClass, const TMask*>, TClassEntry> entries_;
};

// Writes obj with mask into dataStream in the single-stream form, or into the
// two streams when strucStream is given.
void WriteObjectToNetStream(TObject* obj, TStream* strucStream, TStream& dataStream, std::string_view mask);
// WriteObjectToNetStream over transport streams (strucTransport may be null).
void WriteObjectToTransportStreams(TObject* obj, ITransportStream* strucTransport, ITransportStream* dataTransport,
                                   std::string_view mask);
// Writes component and its children in the plain form ("TPF0" and the
// component), with hook writing every method property when given.
void WriteComponentToNetStream(TComponent* component, TStream& stream, TMethodPropWriter hook = nullptr);
// The single-stream bytes of obj with mask "*".
std::string ObjectToNetString(TObject* obj);
// The same into out (its previous content replaced).
void ObjectToNetString(TObject* obj, std::string& out);
// Into out, the bytes ObjectToNetString wrote for the object when
// TNetWriter::CopyImage took copy (not empty).
void NetImageCopyToString(const TNetImageCopy& copy, std::string& out);

// Classes whose sub-objects are written in the plain form inside a structured
// stream. Registration happens at start-up.
void RegisterInlineClass(TClass cls);
bool IsInlineClass(const TObject* obj);

}  // namespace vq
