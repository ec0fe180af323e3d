// The version list of catch-up polling: which collections a station holds and
// at which data version, sent to the reference server ("RefGetEventsFrom")
// as a net string so that it answers the events that came later. The client
// builds it (pollevents.h); the reference server reads it with
// NetStringToObject into a TCollVersions of its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/data/sortcollection.h"

namespace vq {

class TReferentCollection;

// Ident = position in the list.
class TCollVersionItem : public TIntegerID {
  VQ_OBJECT(TCollVersionItem, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  std::string FRefName;
  uint32_t FVersion = 0;
};

class TCollVersions : public TSortCollection {
  VQ_OBJECT(TCollVersions, TSortCollection)

 public:
  TCollVersions();
  // Appends the collection's name and current data version.
  TCollVersionItem* Add(TReferentCollection* collection);
  TCollVersionItem* At(int32_t index) const { return static_cast<TCollVersionItem*>(GetItem(index)); }
  // The list in net object stream form.
  std::string AsNetString();
};

}  // namespace vq
