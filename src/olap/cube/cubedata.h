// The two byte streams a cube engine exchanges with the program: the pivot
// result as a tree of nodes with value columns (read by the report builders,
// written by our engine and the report server), and the dimension value
// filters of a cube. Both are made of 32-bit little-endian integers and
// length-prefixed 8-bit texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "olap/cube/cryptstream.h"
#include "rtl/classes.h"

namespace vq {

class TStream;
class TStringList;

// A tree deeper than this is refused: the engine nests one level per
// dimension, so a deeper stream is damaged, and reading it must not exhaust
// the stack.
inline constexpr int kMaxCubeTreeDepth = 256;

// The readers raise the stream's EReadError at a short read. A text length
// of zero or less reads as empty; one above the bytes left raises before
// anything is allocated. Texts are written by WriteStreamString.
int32_t ReadStreamInt(TStream& stream);
inline void WriteStreamInt(TStream& stream, int32_t value) { WriteStreamInteger(stream, value); }
void ReadStreamString(TStream& stream, std::string& text);
// The whole content of the stream, from its start.
void StreamToString(TStream& stream, std::string& text);
// Empties the stream, writes text and rewinds; answers the stream.
TStream& StringToStream(TStream& stream, std::string_view text);

// One pivot column of a row: a value text per fact and the member caption of
// every horizontal level.
class TCubeCol {
 public:
  TCubeCol();
  ~TCubeCol();
  TStringList& FactValues() { return *factValues_; }
  TStringList& Headers() { return *headers_; }
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 private:
  std::unique_ptr<TStringList> factValues_, headers_;
};

class tdCubeData;

// A member on the vertical axis with its columns and its child members.
class TCubeNode {
 public:
  TCubeNode(tdCubeData* owner, TCubeNode* parent);
  ~TCubeNode();
  TCubeNode(const TCubeNode&) = delete;
  TCubeNode& operator=(const TCubeNode&) = delete;

  // Frees the columns, then the children.
  void Clear();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TCubeNode* Child(int index) const { return children_.at(index).get(); }
  // Own columns in read order.
  int ColCount() const { return static_cast<int>(cols_.size()); }
  TCubeCol* OwnCol(int index) const { return cols_.at(index).get(); }
  // A column of LastCols: the columns of the last node read in this subtree.
  TCubeCol* Col(int index) const;
  int LastColCount() const;
  TCubeNode* Parent() const { return parent_; }
  tdCubeData* Owner() const { return owner_; }
  int Level() const { return level_; }
  // Adds a column or a child at the end (the writers build trees so).
  TCubeCol* AddCol();
  TCubeNode* AddChild();

  // Appends the node record's columns and children; counts are checked
  // against the bytes left, depth against kMaxCubeTreeDepth.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  int32_t Tag = 0;
  std::string Key, Caption;
  // The report builders' cursor while they walk the tree; not stored.
  int32_t CurrentChild = 0;

 private:
  tdCubeData* owner_;
  TCubeNode* parent_;
  int level_;
  std::vector<std::unique_ptr<TCubeCol>> cols_;
  std::vector<std::unique_ptr<TCubeNode>> children_;
  const std::vector<std::unique_ptr<TCubeCol>>* lastCols_;
};

// A pivot result: the root node, then the column count and a second count
// the report builders test for non-zero.
class tdCubeData {
 public:
  tdCubeData();
  ~tdCubeData();
  TCubeNode& Root() { return *root_; }
  void Clear();
  // Appends to what is loaded; callers clear first. A read error leaves what
  // was read before.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  int32_t ColCount = 0;
  int32_t MarkCount = 0;

 private:
  std::unique_ptr<TCubeNode> root_;
};

// The value filter of one dimension: the selected member texts, sorted and
// without duplicates.
class TCubeDimValue : public TCollectionItem {
  VQ_OBJECT(TCubeDimValue, TCollectionItem)

 public:
  explicit TCubeDimValue(TCollection* collection = nullptr);
  ~TCubeDimValue() override;
  TStringList* GetValues() const { return values_.get(); }
  void SetValues(TStringList* value);
  bool ValuesStored() const;
  void Assign(TPersistent* source) override;

  std::string FDimName;

 private:
  std::unique_ptr<TStringList> values_;
};

class TCubeDimValues : public TCollection {
  VQ_OBJECT(TCubeDimValues, TCollection)

 public:
  TCubeDimValues();
  TCubeDimValue* Item(int index) const { return static_cast<TCubeDimValue*>(Items(index)); }
  TCubeDimValue* Add() { return static_cast<TCubeDimValue*>(TCollection::Add()); }
  // The first item whose DimName equals name ignoring case; null when none.
  TCubeDimValue* FindByName(std::string_view name) const;
  // Clears, then reads from the position; an empty stream leaves it empty.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  std::string SaveToString() const;
  // From the current cube of the engine (flag as the engine takes it), and
  // back to it; both raise the engine's error.
  void LoadFromCube(bool flag);
  void SaveToCube() const;
};

}  // namespace vq
