#include "olap/cube/cubedata.h"

#include <algorithm>

#include "rtl/filer.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The least bytes a record can take: every text at least its length.
constexpr int64_t kMinNodeBytes = 5 * 4;  // tag, key, caption, column and child counts
constexpr int64_t kMinColBytes = 2 * 4;   // fact values and headers
constexpr int64_t kMinDimValueBytes = 2 * 4;

int64_t BytesLeft(TStream& stream) { return stream.Size() - stream.Position(); }

// A count read from the stream, refused when its records cannot fit into
// the rest of it; a negative one counts nothing, as the writers' loops do.
int32_t ReadCount(TStream& stream, int64_t minRecordBytes) {
  const int32_t count = std::max(ReadStreamInt(stream), 0);
  if (static_cast<int64_t>(count) * minRecordBytes > BytesLeft(stream)) throw EReadError("Stream read error");
  return count;
}

void ReadLines(TStream& stream, TStrings& lines) {
  std::string text;
  ReadStreamString(stream, text);
  lines.SetText(text);
}

void WriteLines(TStream& stream, const TStrings& lines) { WriteStreamString(stream, lines.Text()); }

}  // namespace

int32_t ReadStreamInt(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void ReadStreamString(TStream& stream, std::string& text) {
  const int32_t length = ReadStreamInt(stream);
  text.clear();
  if (length <= 0) return;
  if (length > BytesLeft(stream)) throw EReadError("Stream read error");
  text.resize(static_cast<size_t>(length));
  stream.ReadBuffer(text.data(), length);
}

void StreamToString(TStream& stream, std::string& text) { text = ReadAllAsString(stream); }

TStream& StringToStream(TStream& stream, std::string_view text) {
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.SetPosition(0);
  return stream;
}

// --- TCubeCol

TCubeCol::TCubeCol() : factValues_(std::make_unique<TStringList>()), headers_(std::make_unique<TStringList>()) {}
TCubeCol::~TCubeCol() = default;

void TCubeCol::LoadFromStream(TStream& stream) {
  ReadLines(stream, *factValues_);
  ReadLines(stream, *headers_);
}

void TCubeCol::SaveToStream(TStream& stream) const {
  WriteLines(stream, *factValues_);
  WriteLines(stream, *headers_);
}

// --- TCubeNode

TCubeNode::TCubeNode(tdCubeData* owner, TCubeNode* parent)
    : owner_(owner), parent_(parent), level_(parent ? parent->level_ + 1 : 0), lastCols_(&cols_) {}

TCubeNode::~TCubeNode() = default;

void TCubeNode::Clear() {
  cols_.clear();
  children_.clear();
  lastCols_ = &cols_;
}

TCubeCol* TCubeNode::Col(int index) const { return lastCols_->at(index).get(); }
int TCubeNode::LastColCount() const { return static_cast<int>(lastCols_->size()); }

TCubeCol* TCubeNode::AddCol() { return cols_.emplace_back(std::make_unique<TCubeCol>()).get(); }

TCubeNode* TCubeNode::AddChild() {
  TCubeNode* child = children_.emplace_back(std::make_unique<TCubeNode>(owner_, this)).get();
  lastCols_ = &child->cols_;
  return child;
}

void TCubeNode::LoadFromStream(TStream& stream) {
  if (level_ > kMaxCubeTreeDepth) throw EReadError("Cube tree nested too deeply");
  Tag = ReadStreamInt(stream);
  ReadStreamString(stream, Key);
  ReadStreamString(stream, Caption);
  const int32_t colCount = ReadCount(stream, kMinColBytes);
  for (int32_t i = 0; i < colCount; ++i) AddCol()->LoadFromStream(stream);
  const int32_t childCount = ReadCount(stream, kMinNodeBytes);
  for (int32_t i = 0; i < childCount; ++i) {
    TCubeNode* child = children_.emplace_back(std::make_unique<TCubeNode>(owner_, this)).get();
    child->LoadFromStream(stream);
    lastCols_ = child->lastCols_;
  }
}

void TCubeNode::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Tag);
  WriteStreamString(stream, Key);
  WriteStreamString(stream, Caption);
  WriteStreamInt(stream, static_cast<int32_t>(cols_.size()));
  for (const auto& col : cols_) col->SaveToStream(stream);
  WriteStreamInt(stream, static_cast<int32_t>(children_.size()));
  for (const auto& child : children_) child->SaveToStream(stream);
}

// --- tdCubeData

tdCubeData::tdCubeData() : root_(std::make_unique<TCubeNode>(this, nullptr)) {}
tdCubeData::~tdCubeData() = default;

void tdCubeData::Clear() {
  ColCount = 0;
  MarkCount = 0;
  root_->Clear();
}

void tdCubeData::LoadFromStream(TStream& stream) {
  root_->LoadFromStream(stream);
  ColCount = ReadStreamInt(stream);
  MarkCount = ReadStreamInt(stream);
}

void tdCubeData::SaveToStream(TStream& stream) const {
  root_->SaveToStream(stream);
  WriteStreamInt(stream, ColCount);
  WriteStreamInt(stream, MarkCount);
}

// --- TCubeDimValue(s)

TCubeDimValue::TCubeDimValue(TCollection* collection)
    : TCollectionItem(collection), values_(std::make_unique<TStringList>()) {
  values_->SetSorted(true);
  values_->SetDuplicates(dupIgnore);
}

TCubeDimValue::~TCubeDimValue() = default;

void TCubeDimValue::SetValues(TStringList* value) { values_->Assign(value); }
bool TCubeDimValue::ValuesStored() const { return values_->Count() > 0; }

void TCubeDimValue::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TCubeDimValue*>(source)) {
    FDimName = other->FDimName;
    values_->Assign(other->values_.get());
    return;
  }
  TCollectionItem::Assign(source);
}

TCubeDimValues::TCubeDimValues() : TCollection(TCubeDimValue::StaticClass()) {}

TCubeDimValue* TCubeDimValues::FindByName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Item(i)->FDimName, name)) return Item(i);
  return nullptr;
}

void TCubeDimValues::LoadFromStream(TStream& stream) {
  Clear();
  if (stream.Size() == 0) return;
  const int32_t count = ReadCount(stream, kMinDimValueBytes);
  for (int32_t i = 0; i < count; ++i) {
    TCubeDimValue* item = Add();
    ReadStreamString(stream, item->FDimName);
    ReadLines(stream, *item->GetValues());
  }
}

void TCubeDimValues::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Count());
  for (int i = 0; i < Count(); ++i) {
    WriteStreamString(stream, Item(i)->FDimName);
    WriteLines(stream, *Item(i)->GetValues());
  }
}

std::string TCubeDimValues::SaveToString() const {
  TStringStream stream;
  SaveToStream(stream);
  return stream.DataString();
}

VQ_BEGIN_CLASS(TCubeDimValue)
VQ_PROP(DimName, &Self::FDimName, &Self::FDimName);
VQ_PROP(Values, &Self::GetValues, &Self::SetValues).Stored<&Self::ValuesStored>();
VQ_END_CLASS

VQ_BEGIN_CLASS(TCubeDimValues)
VQ_END_CLASS

namespace {

// Report texts name these classes.
const bool kDimValueClassesRegistered = [] {
  RegisterClasses({TCubeDimValue::StaticClass(), TCubeDimValues::StaticClass()});
  return true;
}();

}  // namespace

}  // namespace vq
