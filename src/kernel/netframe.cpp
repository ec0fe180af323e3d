#include "kernel/netframe.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace vq::netframe {

void TWriter::U16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TWriter::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TWriter::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), p, p + size);
}

void TWriter::ShortString(std::string_view s) {
  if (s.size() > 255) throw ENetProtocolError("Short string longer than 255 bytes");
  U8(static_cast<std::uint8_t>(s.size()));
  Bytes(s.data(), s.size());
}

void TWriter::LongBytes(const void* data, std::size_t size) {
  if (size > UINT32_MAX) throw ENetProtocolError("Block longer than 4 GiB");
  U32(static_cast<std::uint32_t>(size));
  Bytes(data, size);
}

const std::uint8_t* TReader::Take(std::size_t n) {
  if (n > size_ - pos_) throw ENetProtocolError("Truncated frame");
  const std::uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

std::uint8_t TReader::U8() { return *Take(1); }

std::uint16_t TReader::U16() {
  const std::uint8_t* p = Take(2);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t TReader::U32() {
  const std::uint8_t* p = Take(4);
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t TReader::U64() {
  std::uint64_t lo = U32();
  std::uint64_t hi = U32();
  return lo | (hi << 32);
}

std::string TReader::ShortString() {
  std::size_t n = U8();
  const std::uint8_t* p = Take(n);
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::string TReader::Name(std::size_t maxLength) {
  std::string s = ShortString();
  if (s.size() > maxLength) throw ENetProtocolError("Name longer than allowed");
  return s;
}

std::string TReader::LongString() {
  std::uint32_t n = U32();
  const std::uint8_t* p = Take(n);
  return std::string(reinterpret_cast<const char*>(p), n);
}

TNetBytes TReader::LongBytes() {
  std::uint32_t n = U32();
  const std::uint8_t* p = Take(n);
  return TNetBytes(p, p + n);
}

TNetBytes TReader::Rest() {
  const std::uint8_t* p = Take(Remaining());
  return TNetBytes(p, data_ + size_);
}

void TReader::ExpectEnd() const {
  if (!AtEnd()) throw ENetProtocolError("Unexpected bytes at the end of a frame");
}

std::vector<std::uint8_t> HelloProof(const std::string& credential, char side, const std::uint8_t* clientNonce,
                                     const std::uint8_t* serverNonce, const std::string& clientName,
                                     const std::string& serverName) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  TNetBytes msg;
  TWriter w(msg);
  w.U8(static_cast<std::uint8_t>(side));
  w.Bytes(clientNonce, kNonceSize);
  w.Bytes(serverNonce, kNonceSize);
  w.ShortString(upper(clientName));
  w.ShortString(upper(serverName));
  std::vector<std::uint8_t> out(kProofSize);
  unsigned int len = 0;
  HMAC(EVP_sha256(), credential.data(), static_cast<int>(credential.size()), msg.data(), msg.size(), out.data(), &len);
  return out;
}

std::size_t BeginFrame(TNetBytes& out, TFrameKind kind) {
  std::size_t start = out.size();
  out.resize(start + kHeaderSize);
  out.push_back(static_cast<std::uint8_t>(kind));
  return start;
}

void FinishFrame(TNetBytes& out, std::size_t start) {
  std::size_t body = out.size() - start - kHeaderSize;
  if (body > UINT32_MAX) throw ENetProtocolError("Frame longer than 4 GiB");
  for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(body >> (8 * i));
}

std::uint32_t CheckedFrameLength(const std::uint8_t header[kHeaderSize], std::uint32_t limit) {
  std::uint32_t n = static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
                    (static_cast<std::uint32_t>(header[2]) << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
  if (n == 0) throw ENetProtocolError("Empty frame");
  if (n > limit) throw ENetProtocolError("Frame length " + std::to_string(n) + " above the limit");
  return n;
}

}  // namespace vq::netframe
