// The children writer: what an object writer offers when the children of
// classifier nodes go into the stream with them (the pseudo-property
// "Childs" of classifier items, classif.h). Used by the thread that writes.
#pragma once

#include "rtl/object.h"

namespace vq {

class TWriter;
class tChildCollection;

// What an object writer offers when the children of classifier nodes go
// into the stream with them: its own child list for the class asked (a
// tChildCollection class), which the node binds to itself, and the writing
// of that list as the value of "Childs" (the list answers the node's child
// count and a TChildInfo per child). A net writer offers it through its
// item provider.
class IChildsWriter {
 public:
  virtual tChildCollection* ChildCollection(TClass cls) = 0;
  virtual void WriteChilds(TWriter& writer, tChildCollection* list) = 0;

 protected:
  ~IChildsWriter() = default;
};

}  // namespace vq
