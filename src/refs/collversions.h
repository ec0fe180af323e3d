// The request of a polling client: which collections it holds and at which
// data version. It travels as the net object string of a TCollVersions.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"

namespace vq {

class TCollVersionItem : public TCollectionItem {
  VQ_OBJECT(TCollVersionItem, TCollectionItem)

 public:
  explicit TCollVersionItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}

  std::string FRefName;
  uint32_t FVersion = 0;
};

class TCollVersions : public TPersistent {
  VQ_OBJECT(TCollVersions, TPersistent)

 public:
  TCollVersions();
  ~TCollVersions() override;
  TCollVersions(const TCollVersions&) = delete;
  TCollVersions& operator=(const TCollVersions&) = delete;

  void Add(const std::string& refName, uint32_t version);
  void Clear() { FItems->Clear(); }
  int Count() const { return FItems->Count(); }
  TCollVersionItem* Item(int index) const { return static_cast<TCollVersionItem*>(FItems->Items(index)); }

  // The net object string, and back (false for bytes that do not read).
  std::string ToNetString();
  bool FromNetString(const std::string& bytes);

  TCollection* FItems;
};

}  // namespace vq
