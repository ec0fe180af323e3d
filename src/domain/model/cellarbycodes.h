// Warehouse codes: the four-character codes (base 62, digits "0".."9",
// "A".."Z", "a".."z") by which the warehouse product knows restaurants and
// unchangeable order types (their CellarbyCode). The controller hands out
// free codes for required-property lists and checks a code's characters and
// its uniqueness in its collection. Used on the GUI task only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/system/errors.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TStrings;
class TIntegerSet;
class TNotationConverter;

extern tErrorDescr eCellarbyCodeTaken;    // 4117
extern tErrorDescr eCellarbyCodeSymbols;  // 4118

class TCellarby4CodeController {
 public:
  TCellarby4CodeController();
  ~TCellarby4CodeController();

  // The codes the collection's items bear, read afresh from every item.
  TIntegerSet& UsedCodes(TReferentCollection* collection);
  // wanted when it is not "?", has at most 4 symbols of the alphabet and is
  // free; else the lowest free code; as 4 digits. Running out of codes fails
  // the assertion "TCellarby4CodeController.findFreeCode: can not find free CB4 code".
  std::string FindFreeCode(TReferentCollection* collection, const std::string& wanted);
  // Adds "CellarbyCode=?" to a list of required properties.
  void FillRequiredProps(TStrings& list) const;
  // Gives a listed CellarbyCode the free code of collection refNo, preferring
  // the list's Code value ("?" without one).
  void ValidateProps(int32_t refNo, TStrings& list);
  // 4118 for a symbol outside the alphabet; 4117 when another item of the
  // item's collection bears the code. An empty code is no code: nothing to
  // compare.
  void CheckCode(TReferentItem* item, const std::string& code) const;

 private:
  std::unique_ptr<TNotationConverter> converter_;
  std::map<std::string, std::unique_ptr<TIntegerSet>> used_;
};

// The program's warehouse-code controller, made on first use.
TCellarby4CodeController& Cellarby4CodeController();

}  // namespace vq
