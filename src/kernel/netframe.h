// The wire format of the network kernel: the connection preface, frame kinds
// and a bounds-checked little-endian reader and writer for frame bodies.
// Every length read from a peer is checked against what remains before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

using TNetBytes = std::vector<std::uint8_t>;

// A peer broke the protocol: bad preface, bad length, truncated or malformed body.
VQ_DECLARE_EXCEPTION(ENetProtocolError, Exception);

namespace netframe {

// A kernel connection starts with these five bytes; anything else is handed to
// the external-connection callback (or dropped).
inline constexpr char kPreface[5] = {'V', 'Q', 'N', 'K', 1};
inline constexpr std::size_t kPrefaceSize = 5;
// Each frame: uint32 body length (LE), then the body; the body's first byte is the kind.
inline constexpr std::size_t kHeaderSize = 4;
// Frames before authentication are small; a larger length ends the connection.
inline constexpr std::uint32_t kMaxHelloFrame = 512;
inline constexpr std::size_t kNonceSize = 16;
inline constexpr std::size_t kProofSize = 32;
// Server and station names are short strings of at most 31 characters.
inline constexpr std::size_t kMaxNameLength = 31;
// The remote error's code stack holds at most ten codes, innermost first.
inline constexpr std::size_t kMaxErrorStack = 10;

enum class TFrameKind : std::uint8_t {
  Hello = 1,      // client: name, nonce
  Challenge = 2,  // server: name, nonce
  Auth = 3,       // client: proof
  Welcome = 4,    // server: proof
  Refused = 5,    // server: reason text
  Call = 10,      // id, flags, time-out, function, arguments
  Reply = 11,     // id, status, results or error record
  Listen = 20,    // event number: subscribe the sender
  Unlisten = 21,  // event number
  Event = 22,     // event number, data: an event of the sender for its listeners
  Fire = 23,      // event number, data: an event fired at the receiving station
  Bye = 30,       // the sender is stopping
};

inline constexpr std::uint8_t kCallNoReply = 1;
inline constexpr std::uint8_t kReplyOk = 0;
inline constexpr std::uint8_t kReplyError = 1;

// Appends little-endian values to a byte buffer.
class TWriter {
 public:
  explicit TWriter(TNetBytes& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v);
  void Bytes(const void* data, std::size_t size);
  // A short string: length byte and bytes; raises ENetProtocolError above 255 bytes.
  void ShortString(std::string_view s);
  // A 32-bit length and the bytes.
  void LongBytes(const void* data, std::size_t size);
  void LongString(std::string_view s) { LongBytes(s.data(), s.size()); }

 private:
  TNetBytes& out_;
};

// Reads little-endian values from a byte range; every read past the end, and
// every declared length above what remains, raises ENetProtocolError.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit TReader(const TNetBytes& b) : TReader(b.data(), b.size()) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64();
  const std::uint8_t* Take(std::size_t n);
  std::string ShortString();
  // A short string that must not exceed maxLength characters.
  std::string Name(std::size_t maxLength = kMaxNameLength);
  std::string LongString();
  TNetBytes LongBytes();
  TNetBytes Rest();
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  // Raises unless everything was read.
  void ExpectEnd() const;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The hello proof: HMAC-SHA256 keyed with the credential over the side ('C'
// from the dialling station, 'S' from the accepting one), both nonces and both
// names in upper case, so a proof fits one hello only.
std::vector<std::uint8_t> HelloProof(const std::string& credential, char side, const std::uint8_t* clientNonce,
                                     const std::uint8_t* serverNonce, const std::string& clientName,
                                     const std::string& serverName);

// Starts a frame of the given kind in out; FinishFrame patches its length.
std::size_t BeginFrame(TNetBytes& out, TFrameKind kind);
void FinishFrame(TNetBytes& out, std::size_t start);

// The body length from a frame header; raises when it is 0 or above limit.
std::uint32_t CheckedFrameLength(const std::uint8_t header[kHeaderSize], std::uint32_t limit);

}  // namespace netframe
}  // namespace vq
