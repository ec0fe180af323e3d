// The program's own LZW format: a headerless stream of 9- to 12-bit codes,
// packed least significant bit first, with an end code, a widen code and a
// clear code. Hall-plan pictures and other small binaries in the reference
// data travel in it, so both directions must match the existing data bit for
// bit. Stateless; safe for concurrent use on different streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class TStream;

// Result codes of LZWCompress and LZWDecompress.
inline constexpr int kLZWOk = 0;
inline constexpr int kLZWWriteFailed = 1;
inline constexpr int kLZWCorrupt = 2;   // the source ends early or holds an impossible code
inline constexpr int kLZWTooLarge = 3;  // the result would pass the caller's bound

// Packs source from its current position to its end into target. An empty
// source writes nothing at all (not even the end code). 0, or 1 when a write fails.
int LZWCompress(TStream& source, TStream& target);

// Unpacks source from its current position up to and including the end code
// into target; the source is left just behind the bytes that held the end
// code. 0; 1 when a write fails; 2 when the source ends before the end code or
// holds a code that cannot occur (never a read or write outside the tables);
// 3 when the result would be longer than maxSize bytes, the most the caller
// expects (a few hundred kilobytes can unpack to gigabytes): unpacking stops
// there and target holds at most maxSize bytes of it.
// A source that is empty from the start gives 0 and writes nothing.
int LZWDecompress(TStream& source, TStream& target, int64_t maxSize);

// The same over byte strings: out receives the result (cleared first; empty
// again after 3).
int LZWCompressBytes(std::string_view data, std::string& out);
int LZWDecompressBytes(std::string_view data, std::string& out, int64_t maxSize);

}  // namespace vq
