// Items a collection makes while one of these scopes is open on it stay out
// of its indexes until they are written with their values (AddToIndexes).
// A new item is blank until then, and blank items would collide in the
// unique orders: each would push the one before it, or a stored item with
// the same blank key, out of the order.
#pragma once

namespace vq {

class TReferentCollection;

class TUnindexedCreation {
 public:
  explicit TUnindexedCreation(const TReferentCollection* collection);
  ~TUnindexedCreation();
  TUnindexedCreation(const TUnindexedCreation&) = delete;
  TUnindexedCreation& operator=(const TUnindexedCreation&) = delete;

  // Whether the calling task makes items of collection unindexed now.
  static bool Covers(const TReferentCollection* collection);

 private:
  const TReferentCollection* previous_;
};

}  // namespace vq
