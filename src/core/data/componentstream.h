// The component-stream forms in which screen forms, receipt layouts and other
// designed component trees are stored: the binary form with the signature
// "TPF0" and its text form ("object ... end"). This unit recognises the forms
// (skipping a resource header), turns binary into text byte for byte, and text
// back into binary so that binary -> text -> binary gives the original bytes
// for streams in the canonical binary form. Stateless; safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

namespace vq {

class TStream;

// A component stream that is cut short or holds a value that cannot be there.
// The message names the offset (binary) or the line (text) where it failed;
// Offset holds the stream position of the failure, or -1 for text.
class EComponentStreamError : public Exception {
 public:
  EComponentStreamError(const std::string& message, int64_t offset) : Exception(message), Offset(offset) {}
  const char* ClassName() const noexcept override { return "EComponentStreamError"; }
  int64_t Offset;
};

// Results of DetectComponentStreamFormat.
inline constexpr int kComponentStreamOther = 0;  // neither form: the program's object stream
inline constexpr int kComponentStreamBinary = 1;
inline constexpr int kComponentStreamText = 2;

// Skips a resource header of type RCDATA given by number (0xFF, 10, 0, a
// zero-terminated name, then the rest of the header) at the stream's position
// and answers true; otherwise leaves the position alone and answers false.
bool SkipResourceHeader(TStream& stream);

// 0, 1 or 2 as above. Leaves the stream at its starting position, or just
// behind a resource header when the stream starts with one.
int DetectComponentStreamFormat(TStream& stream);

// Converts the binary stream at input's position into the text form, appended
// to output. Raises EComponentStreamError: "Invalid stream format" without the
// signature, "Invalid property value" for a collection item without its list,
// "Error reading %s%s%s: %s" for an unknown value tag, and a read error for a
// stream cut short; each with " at offset N" appended.
void ComponentBinaryToText(TStream& input, TStream& output);
std::string ComponentBinaryToText(std::string_view binary);

// Converts the text form at input's position into the binary form, appended
// to output. Raises EComponentStreamError naming the line for a text that does
// not follow the grammar.
void ComponentTextToBinary(TStream& input, TStream& output);
std::string ComponentTextToBinary(std::string_view text);

// The bytes of stream from its position to its end.
std::string ReadRestOfStream(TStream& stream);

// The text of a float as the text form writes extended values: fixed notation
// with 18 decimals and 16 significant digits, "." as separator; a value too
// large for that gives the general form.
std::string ExtendedToComponentText(long double value);

}  // namespace vq
