#include "core/system/varray.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/system/errors.h"
#include "rtl/object.h"
#include "rtl/streams.h"

namespace vq {

namespace {

tErrorDescr gCannotWrite{.Code = 330, .Raise = 1, .NoLastError = 1, .Format = "Can not write such VarRec type %d"};
tErrorDescr gCannotRead{.Code = 331, .Raise = 1, .NoLastError = 1, .Format = "Can not read such VarRec type %d"};
// A value list arrived with an object where its reader named no class.
tErrorDescr gUnexpectedObject{
    .Code = 335, .Raise = 1, .NoLastError = 1, .Format = "Can not create an object where none is expected"};

std::mutex gStreamingMutex;
TErrorObjectStreaming gStreaming;

// The 10-byte x87 extended form of a float, little-endian, without relying
// on the platform's long double layout.
void PutExtended(long double value, uint8_t out[10]) {
  uint64_t mantissa = 0;
  uint16_t exponent = 0;
  bool negative = std::signbit(value);
  long double v = std::fabs(value);
  if (std::isnan(v)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (v != 0) {
    int e = 0;
    long double m = std::frexp(v, &e);  // v = m * 2^e, m in [0.5, 1)
    int biased = e - 1 + 16383;
    if (biased >= 0x7FFF) {
      exponent = 0x7FFF;
      mantissa = 0x8000000000000000ull;
    } else if (biased <= 0) {
      mantissa = static_cast<uint64_t>(std::ldexp(v, 16382 + 63));
    } else {
      exponent = static_cast<uint16_t>(biased);
      mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    }
  }
  if (negative) exponent |= 0x8000;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  out[8] = static_cast<uint8_t>(exponent);
  out[9] = static_cast<uint8_t>(exponent >> 8);
}

long double GetExtended(const uint8_t in[10]) {
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<uint64_t>(in[i]) << (8 * i);
  uint16_t raw = static_cast<uint16_t>(in[8] | (in[9] << 8));
  int exponent = raw & 0x7FFF;
  long double v;
  if (exponent == 0x7FFF)
    v = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
  else
    v = std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  return (raw & 0x8000) ? -v : v;
}

template <class T>
void Put(TStream& stream, T value) {
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  stream.WriteBuffer(bytes, sizeof(T));
}

template <class T>
T Get(TStream& stream) {
  uint8_t bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T));
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(v);
}

void PutText32(TStream& stream, const std::string& text) {
  if (text.size() > INT32_MAX) throw EWriteError("Stream write error");
  Put<int32_t>(stream, static_cast<int32_t>(text.size()));
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// A length read from a stream is checked against what remains before
// anything is allocated.
std::string ReadChars(TStream& stream, int64_t length) {
  if (length < 0 || length > stream.Size() - stream.Position()) throw EReadError("Stream read error");
  std::string text(static_cast<size_t>(length), '\0');
  stream.ReadBuffer(text.data(), length);
  return text;
}

}  // namespace

void SetErrorObjectStreaming(TErrorObjectStreaming streaming) {
  std::lock_guard<std::mutex> lock(gStreamingMutex);
  gStreaming = std::move(streaming);
}

TErrorObjectStreaming ErrorObjectStreaming() {
  std::lock_guard<std::mutex> lock(gStreamingMutex);
  return gStreaming;
}

void WriteVarArray(TStream& stream, std::span<const TVarRec> args) {
  if (args.size() > INT32_MAX) throw ERangeError("Too many values for a VarArray");
  Put<int32_t>(stream, static_cast<int32_t>(args.size()));
  for (const TVarRec& v : args) {
    uint8_t kind = v.VType;
    std::function<void(TStream&, TObject*)> writeObject;
    if (kind == vtObject && v.VObject()) writeObject = ErrorObjectStreaming().WriteObject;
    switch (kind) {
      case vtInteger:
      case vtBoolean:
      case vtChar:
      case vtExtended:
      case vtString:
      case vtPChar:
      case vtAnsiString:
      case vtCurrency:
      case vtInt64:
        break;
      case vtObject:
        if (!v.VObject() || writeObject) break;
        [[fallthrough]];
      default:
        ProcessErrorDescr(gCannotWrite, {static_cast<int>(kind)});
        return;
    }
    stream.WriteBuffer(&kind, 1);
    switch (kind) {
      case vtInteger:
        Put<int32_t>(stream, v.VInteger());
        break;
      case vtBoolean:
        Put<uint8_t>(stream, v.VBoolean() ? 1 : 0);
        break;
      case vtChar:
        Put<uint8_t>(stream, static_cast<uint8_t>(v.VChar()));
        break;
      case vtExtended: {
        uint8_t bytes[10];
        PutExtended(v.VExtended(), bytes);
        stream.WriteBuffer(bytes, 10);
        break;
      }
      case vtString: {
        const std::string& text = v.VString();
        if (text.size() > 255) throw EWriteError("Stream write error");
        Put<uint8_t>(stream, static_cast<uint8_t>(text.size()));
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        break;
      }
      case vtPChar:
      case vtAnsiString:
        PutText32(stream, v.VString());
        break;
      case vtCurrency:
        Put<int64_t>(stream, v.VCurrency().Value);
        break;
      case vtInt64:
        Put<int64_t>(stream, v.VInt64());
        break;
      case vtObject:
        // The nil form needs no class and no object stream.
        if (writeObject)
          writeObject(stream, v.VObject());
        else
          Put<int32_t>(stream, 0);
        break;
    }
  }
}

TArrayOfConst ReadVarArray(TStream& stream, std::vector<std::unique_ptr<TObject>>& objects, TClass expectedObjects) {
  int32_t count = Get<int32_t>(stream);
  // Every element takes at least two bytes.
  if (count < 0 || count > (stream.Size() - stream.Position()) / 2) throw EReadError("Stream read error");
  TArrayOfConst values;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t kind = Get<uint8_t>(stream);
    switch (kind) {
      case vtInteger:
        values.emplace_back(Get<int32_t>(stream));
        break;
      case vtBoolean:
        values.emplace_back(Get<uint8_t>(stream) != 0);
        break;
      case vtChar:
        values.emplace_back(static_cast<char>(Get<uint8_t>(stream)));
        break;
      case vtExtended: {
        uint8_t bytes[10];
        stream.ReadBuffer(bytes, 10);
        values.emplace_back(GetExtended(bytes));
        break;
      }
      case vtString:
        values.push_back(TVarRec::ShortString(ReadChars(stream, Get<uint8_t>(stream))));
        break;
      case vtPChar:
        values.push_back(TVarRec::PChar(ReadChars(stream, Get<int32_t>(stream))));
        break;
      case vtAnsiString:
        values.emplace_back(ReadChars(stream, Get<int32_t>(stream)));
        break;
      case vtCurrency:
        values.emplace_back(Currency{Get<int64_t>(stream)});
        break;
      case vtInt64:
        values.emplace_back(static_cast<long long>(Get<int64_t>(stream)));
        break;
      case vtObject: {
        // A structure size below 1 is the nil object.
        if (Get<int32_t>(stream) < 1) {
          values.emplace_back(static_cast<TObject*>(nullptr));
          break;
        }
        stream.Seek(-4, soCurrent);
        auto read = ErrorObjectStreaming().ReadObject;
        if (!read) {
          ProcessErrorDescr(gCannotRead, {static_cast<int>(kind)});
          return values;
        }
        if (!expectedObjects) {
          ProcessErrorDescrNoArgs(gUnexpectedObject);
          return values;
        }
        std::unique_ptr<TObject> object = read(stream, expectedObjects);
        values.emplace_back(object.get());
        objects.push_back(std::move(object));
        break;
      }
      default:
        // The length of an unknown value is unknown, so reading cannot go on.
        ProcessErrorDescr(gCannotRead, {static_cast<int>(kind)});
        return values;
    }
  }
  return values;
}

}  // namespace vq
