// The value reader and writer that defined properties stream through: an
// object's DefineProperties hands them its own data (lists, byte blocks),
// and the object streams above the runtime implement them, so every library
// can stream data beyond its published properties without knowing the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/classes.h"

namespace vq {

class Variant;

// The kind of the next value; the object streams use the same numbers as tags.
enum class TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
};

// Writes the values of a defined property. Every operation raises
// EWriteError when the value cannot be written.
class TWriter : public TFiler {
  VQ_OBJECT(TWriter, TFiler)

 public:
  // The smallest integer form that holds value.
  virtual void WriteInteger(int64_t value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  // Text (UTF-8 inside the program) in the stream's general string form.
  virtual void WriteString(std::string_view utf8) = 0;
  // Text that the stream keeps as wide text where it must.
  virtual void WriteWideString(std::string_view utf8) = 0;
  // Bytes as they are, as an 8-bit string.
  virtual void WriteAnsiString(std::string_view bytes) = 0;
  // Bytes that must come back unchanged: the stream's binary form.
  virtual void WriteBinaryString(std::string_view bytes) = 0;
  virtual void WriteFloat(double value) = 0;
  virtual void WriteSingle(float value) = 0;
  // A currency as its value times 10,000.
  virtual void WriteCurrency(int64_t scaled) = 0;
  virtual void WriteDate(double value) = 0;
  // An identifier; False, True, nil and Null take their own forms.
  virtual void WriteIdent(std::string_view ident) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
  // A variant by its type; array variants raise EWriteError.
  virtual void WriteVariant(const Variant& value) = 0;

 protected:
  TWriter() = default;
};

// Reads the values of a defined property. A value of another kind than asked
// for raises EReadError; the reader's position is then undefined.
class TReader : public TFiler {
  VQ_OBJECT(TReader, TFiler)

 public:
  // The kind of the next value, not consumed.
  virtual TValueType NextValue() const = 0;
  virtual int64_t ReadInteger() = 0;
  virtual bool ReadBoolean() = 0;
  // Any string value as UTF-8 text.
  virtual std::string ReadString() = 0;
  // An 8-bit string value as its bytes, unconverted.
  virtual std::string ReadAnsiString() = 0;
  // What WriteBinaryString wrote (a binary or 8-bit string value), unchanged.
  virtual std::string ReadBinaryString() = 0;
  virtual std::string ReadIdent() = 0;
  // Float or integer values.
  virtual double ReadFloat() = 0;
  virtual void ReadListBegin() = 0;
  // True when the next value ends the current list.
  virtual bool EndOfList() const = 0;
  virtual void ReadListEnd() = 0;
  virtual Variant ReadVariant() = 0;
  // Skips one value of any kind.
  virtual void SkipValue() = 0;

 protected:
  TReader() = default;
};

}  // namespace vq
