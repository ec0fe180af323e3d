// What a key of a keyboard layout sends when it names no trade object (a
// digit, the double zero or ALT), the texts of those special inputs and how a
// key's names follow its objects. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "domain/meta/reftables.h"

namespace vq {

class TReferentItem;
class TKbdLayoutKey;

// Special inputs, stored as the ident with the kind toNone.
inline constexpr int32_t kKbdSpecialAlt = 0x60000001;
inline constexpr int32_t kKbdSpecialDoubleZero = 0x60000002;
inline constexpr int32_t kKbdSpecialDigit0 = 0x60000030;
// The tag of the ALT action; tags 0 to 9 are the digits.
inline constexpr int kKbdSpecialAltTag = 10;

// "ALT", "00" or the digit; empty for any other code.
std::string KbdSpecialText(int32_t code);
// The code of an action tag (0-9 the digits, 10 ALT); 0 for another tag.
int32_t KbdSpecialCode(int tag);
// What a key with that special code shows in the inspector: "Digit N"
// (translated in the data language) for a digit, else the text as it is.
std::string KbdSpecialShownText(int32_t code);
// The code of a shown text: "ALT" ignoring case, "Digit N"; 0 for any other.
int32_t KbdSpecialCodeOfText(const std::string& text);

// Name and AltName from the key's objects: the main object's names, then
// " - " and the alternative object's (no separator after an empty name).
void SetKeyNames(TKbdLayoutKey* key);

// The reference editor form of a trade-object kind; null when it has none.
const void* TradeObjKindEditorForm(TTradeObj kind);

}  // namespace vq
