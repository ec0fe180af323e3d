// Small lookups and bit edits that several domain units use: one definition
// here instead of a file-local copy in each, so units compiled together in
// one batch do not meet two of them.
#pragma once

#include <cstdint>

#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"

namespace vq {

// bits with bit set (on) or cleared.
inline uint32_t WithBit(uint32_t bits, int32_t bit, bool on) {
  return on ? (bits | (1u << bit)) : (bits & ~(1u << bit));
}

// The item of that ident in collection refNo; null when either is missing.
inline TReferentItem* ItemIn(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? c->Find(ident) : nullptr;
}

// The reference item an object is, or null.
inline TReferentItem* ItemOf(const TObject* object) { return ObjectAs<TReferentItem>(const_cast<TObject*>(object)); }

// The item of a positive ident; null for 0, negative or missing idents.
inline TReferentItem* FindIn(int32_t refNo, int32_t ident) {
  return ident > 0 ? FindItemByRefNo(refNo, ident, false) : nullptr;
}

}  // namespace vq
