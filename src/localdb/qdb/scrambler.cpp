#include "localdb/qdb/scrambler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace vq {

namespace {

// Frozen constants of the transform; changing any of them makes every
// existing file unreadable.
constexpr std::uint8_t kChainSeed = 0x6B;
constexpr int kPermutation[7] = {3, 6, 2, 5, 0, 4, 1};  // out[j] = in[kPermutation[j]]
constexpr std::uint8_t kMergeMasks[7] = {0x5A, 0xC3, 0x3C, 0x96, 0x69, 0xA5, 0x0F};
constexpr std::uint16_t kChecksumStart = 0xABCD;

std::uint8_t Rotl8(std::uint8_t v, int r) {
  r &= 7;
  return r == 0 ? v : static_cast<std::uint8_t>((v << r) | (v >> (8 - r)));
}

std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
#if !defined(__SSE2__)
// Little-endian lanes; on a little-endian host one plain load or store
// (the byte loop was not folded into one by the compiler).
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
void Store64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Lane arithmetic: four 16-bit words or eight bytes per 64-bit value, no
// carries between them.
constexpr std::uint64_t kHigh16 = 0x8000800080008000ULL;
constexpr std::uint64_t kHigh8 = 0x8080808080808080ULL;
std::uint64_t Add16(std::uint64_t a, std::uint64_t b) {
  return ((a & ~kHigh16) + (b & ~kHigh16)) ^ ((a ^ b) & kHigh16);
}
std::uint64_t Sub16(std::uint64_t a, std::uint64_t b) {
  return ((a | kHigh16) - (b & ~kHigh16)) ^ ((a ^ ~b) & kHigh16);
}
std::uint64_t Add8(std::uint64_t a, std::uint64_t b) { return ((a & ~kHigh8) + (b & ~kHigh8)) ^ ((a ^ b) & kHigh8); }
std::uint64_t Spread16(std::uint16_t w) { return 0x0001000100010001ULL * w; }

#endif

// The 7-byte group permutation, one group, unrolled: out[j] = in[kPermutation[j]]
// and its inverse.
template <std::size_t... J>
void Permute7(std::uint8_t* q, std::index_sequence<J...>) {
  const std::uint8_t a[7] = {q[kPermutation[J]]...};
  ((q[J] = a[J]), ...);
}
template <std::size_t... J>
void Unpermute7(std::uint8_t* q, std::index_sequence<J...>) {
  const std::uint8_t a[7] = {q[J]...};
  ((q[kPermutation[J]] = a[J]), ...);
}

// The progression start + i * step over words i = 0, 1, ...; pass op to each
// word (and to a lone last byte with the progression's low byte).
template <typename Op>
void WordPass(std::uint8_t* p, std::size_t n, std::uint16_t start, std::uint16_t step, Op op) {
  std::uint16_t v = start;
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    Store16(p + i, op(Load16(p + i), v));
    v = static_cast<std::uint16_t>(v + step);
  }
  if (i < n) p[i] = static_cast<std::uint8_t>(op(p[i], v));
}

#if !defined(__SSE2__)
// The progression of WordPass as 64-bit lanes, for lane-wise passes.
struct Lanes {
  std::uint64_t value, step;
  Lanes(std::uint16_t start, std::uint16_t step16) {
    value = 0;
    for (int k = 3; k >= 0; --k) value = (value << 16) | static_cast<std::uint16_t>(start + k * step16);
    step = Spread16(static_cast<std::uint16_t>(4 * step16));
  }
  void Next() { value = Add16(value, step); }
};

#endif

}  // namespace

std::uint16_t ScramblerChecksum(std::uint16_t start, const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = start;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Only the low 16 bits count, so eight 16-bit lane sums that wrap give the same result.
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16)
    lanes = _mm_add_epi16(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
  alignas(16) std::uint16_t words[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(words), lanes);
  for (std::uint16_t w : words) sum += w;
#endif
  for (; i + 1 < length; i += 2) sum += Load16(data + i);
  if (i < length) sum += data[i];
  return static_cast<std::uint16_t>(sum);
}

void TScrambler::SetKey(std::string_view key) {
  std::vector<std::uint8_t> v(key.begin(), key.begin() + std::min<std::size_t>(key.size(), 128));
  while (v.size() < kKeyBytes) v.push_back(static_cast<std::uint8_t>(v.size() * 37 + 101));
  const std::size_t n = v.size();
  // A chained rotation: each byte turns by an amount from the running value,
  // and the bits it sheds feed the next byte.
  std::uint8_t run = 0xA7, carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int r = (run ^ static_cast<int>(i)) & 7;
    const std::uint8_t b = v[i];
    v[i] = static_cast<std::uint8_t>(Rotl8(b, r) ^ carry);
    carry = r == 0 ? 0 : static_cast<std::uint8_t>(b >> (8 - r));
    run = static_cast<std::uint8_t>(run * 31 + v[i]);
  }
  // Masked merging with the byte span places further on, walking down so
  // every byte of the key reaches the front.
  for (int pass = 0; pass < 7; ++pass) {
    const std::size_t span = static_cast<std::size_t>(pass) + 1;
    const std::uint8_t m = kMergeMasks[pass];
    for (std::size_t k = n; k-- > 0;) {
      const std::uint8_t other = v[(k + span) % n];
      v[k] =
          static_cast<std::uint8_t>(((v[k] & m) | (other & ~m)) ^ Rotl8(v[k], pass + 1) ^ static_cast<std::uint8_t>(k));
    }
  }
  std::memcpy(key_, v.data(), kKeyBytes);
}

void TScrambler::Encode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
  if (length <= offset) return;
  std::uint8_t* p = buf + offset;
  const std::size_t n = length - offset;
  WordPass(p, n, Word(3), Word(0), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
  std::uint8_t prev = kChainSeed;
  for (std::size_t i = 0; i < n; ++i) prev = p[i] = static_cast<std::uint8_t>(p[i] - prev);
  WordPass(p, n, Word(5), Word(1), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
  for (std::size_t g = 0; g + 7 <= n; g += 7) Permute7(p + g, std::make_index_sequence<7>());
  WordPass(p, n, Word(2), Word(4), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
  for (std::size_t i = 0; i + 1 < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] - p[i + 1]);
  p[n - 1] = static_cast<std::uint8_t>(p[n - 1] - key_[12]);
}

void TScrambler::DecodeBytewise(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
  if (length <= offset) return;
  std::uint8_t* p = buf + offset;
  const std::size_t n = length - offset;
  p[n - 1] = static_cast<std::uint8_t>(p[n - 1] + key_[12]);
  for (std::size_t i = n - 1; i-- > 0;) p[i] = static_cast<std::uint8_t>(p[i] + p[i + 1]);
  WordPass(p, n, Word(2), Word(4), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
  for (std::size_t g = 0; g + 7 <= n; g += 7) {
    std::uint8_t t[7];
    for (int j = 0; j < 7; ++j) t[kPermutation[j]] = p[g + j];
    std::memcpy(p + g, t, 7);
  }
  WordPass(p, n, Word(5), Word(1), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
  std::uint8_t prev = kChainSeed;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t out = p[i];
    p[i] = static_cast<std::uint8_t>(out + prev);
    prev = out;
  }
  WordPass(p, n, Word(3), Word(0), [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
}

#if defined(__SSE2__)
namespace {

__m128i LoadV(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreV(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Words start + k * step, k = 0..7.
__m128i Progression(std::uint16_t start, std::uint16_t step) {
  alignas(16) std::uint16_t w[8];
  for (int k = 0; k < 8; ++k) w[k] = static_cast<std::uint16_t>(start + k * step);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(w));
}

// Two 7-byte groups per shuffle (bytes 14 and 15 stay) while 16 bytes
// remain; answers where the groups left to do begin.
__attribute__((target("ssse3"))) std::size_t Unpermute14(std::uint8_t* p, std::size_t n) {
  alignas(16) std::uint8_t mask[16];
  for (int j = 0; j < 7; ++j) {
    mask[kPermutation[j]] = static_cast<std::uint8_t>(j);
    mask[7 + kPermutation[j]] = static_cast<std::uint8_t>(7 + j);
  }
  mask[14] = 14;
  mask[15] = 15;
  const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
  if (n < 16) return 0;
  // Each store overlaps the next load by two bytes: loading ahead keeps the
  // load from waiting on the store.
  std::size_t g = 0;
  __m128i current = LoadV(p);
  for (; g + 30 <= n; g += 14) {
    const __m128i next = LoadV(p + g + 14);
    StoreV(p + g, _mm_shuffle_epi8(current, m));
    current = next;
  }
  StoreV(p + g, _mm_shuffle_epi8(current, m));
  return g + 14;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasByteShuffle64() {
  static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return has;
}

// The byte indices of the one-pass decode's 64-byte shuffles.
struct TFusedIndices {
  // Byte k of 8-byte group q takes the total (in the low byte) of group
  // q + 1 + k, or a zero byte past the seven groups of a step, so that the
  // group's byte sum is the total of the groups above it.
  alignas(64) std::uint8_t Above[64];
  // Each 8-byte group's low byte into all of its bytes (within 16-byte lanes).
  alignas(64) std::uint8_t Spread[64];
  // The inverse permutation of eight 7-byte groups; byte 63 repeats byte 55
  // (and the mask's last words repeat its word 27), so a step's last masked
  // byte is also at 63, where the step above takes it from.
  alignas(64) std::uint8_t Order[64];
  // Each byte's predecessor; byte 0 takes byte 63, the step below's last.
  alignas(64) std::uint8_t Before[64];
  constexpr TFusedIndices() : Above{}, Spread{}, Order{}, Before{} {
    for (int i = 0; i < 64; ++i) {
      const int group = i / 8 + 1 + i % 8;
      Above[i] = static_cast<std::uint8_t>(group < 7 ? 8 * group : 63);
      Spread[i] = static_cast<std::uint8_t>(i % 16 < 8 ? 0 : 8);
      Order[i] = static_cast<std::uint8_t>(i);
      Before[i] = static_cast<std::uint8_t>(i == 0 ? 63 : i - 1);
    }
    for (int g = 0; g < 8; ++g)
      for (int j = 0; j < 7; ++j) Order[7 * g + kPermutation[j]] = static_cast<std::uint8_t>(7 * g + j);
    Order[63] = Order[55];
  }
};
constexpr TFusedIndices kFused;

// Words start + (first + k) * step, k = 0..31, into words.
void Progression64(std::uint16_t* words, std::uint16_t start, std::uint16_t step, std::size_t first) {
  for (std::size_t k = 0; k < 32; ++k) words[k] = static_cast<std::uint16_t>(start + (first + k) * step);
}

// GCC 12's 512-bit intrinsics start from a deliberately undefined vector,
// which its own warning takes for an uninitialised one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define VQ_FUSED_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

// The first passes of a step (56 bytes at source): the reverse chain from
// the carry of the step above, which becomes this step's own, then the
// first word pass, the permutation and the mask. Suffix sums within each
// 8-byte group by shifts; each group's total is then its low byte, and the
// totals above a group, gathered into it and summed in one byte-sum, go
// into every byte of it. The step's first byte is the carry of the step below.
// Unkeyed, the word passes add and mask nothing and are left out.
VQ_FUSED_TARGET __m512i ChainStep(const bool keyed, const std::uint8_t* source, __m512i& carried, __m512i sub,
                                  __m512i mask, __m512i above, __m512i spread, __m512i order) {
  __m512i x = _mm512_maskz_loadu_epi8((__mmask64(1) << 56) - 1, source);
  x = _mm512_add_epi8(x, _mm512_srli_epi64(x, 8));
  x = _mm512_add_epi8(x, _mm512_srli_epi64(x, 16));
  x = _mm512_add_epi8(x, _mm512_srli_epi64(x, 32));
  const __m512i higher =
      _mm512_shuffle_epi8(_mm512_sad_epu8(_mm512_permutexvar_epi8(above, x), _mm512_setzero_si512()), spread);
  const __m512i chained = _mm512_add_epi8(_mm512_add_epi8(x, higher), carried);
  carried = _mm512_broadcastb_epi8(_mm512_castsi512_si128(chained));
  if (!keyed) return _mm512_permutexvar_epi8(order, chained);
  return _mm512_xor_si512(_mm512_permutexvar_epi8(order, _mm512_sub_epi16(chained, sub)), mask);
}

// The forward chain and the last word pass of a step: its masked bytes out,
// below holding the byte before them at 63 (blended in, a single-source
// shuffle costing less than a two-source one); stores the step's 56 plain
// bytes at target and adds its words to sums.
VQ_FUSED_TARGET void FinishStep(const bool keyed, __m512i out, __m512i below, __m512i plus, __m512i before,
                                std::uint8_t* target, __m512i& sums) {
  constexpr __mmask32 kWords = (__mmask32(1) << 28) - 1;
  const __m512i chained =
      _mm512_add_epi8(out, _mm512_permutexvar_epi8(before, _mm512_mask_blend_epi8(__mmask64(1) << 63, out, below)));
  const __m512i plain = keyed ? _mm512_maskz_add_epi16(kWords, chained, plus) : chained;
  _mm512_mask_storeu_epi8(target, (__mmask64(1) << 56) - 1, plain);
  sums = _mm512_mask_add_epi16(sums, kWords, sums, plain);
}

// The whole decode of n >= 56 bytes from source into p (the same range, or
// one apart from it) in a single backward pass over 56-byte steps, eight
// 7-byte groups and 28 words in each 64-byte vector, so that every byte is
// read and written once while it is in registers: the reverse chain (the
// step's suffix sums plus the sum carried from above), the first word pass,
// the permutation and the mask; the forward chain needs the last masked
// byte of the step below, so each step's last two passes run one step
// later. The tail past the last whole step goes bytewise, its reverse chain
// first, the rest once the step below it is known. Answers the sum of the
// plain words from 0, as Checksum adds them.
// key: the six key words, then the key byte; keyed: not all six words zero
// (those of a scrambler never keyed, as the file cache's are).
VQ_FUSED_TARGET std::uint16_t DecodeSteps(const std::uint8_t* source, std::uint8_t* p, std::size_t n,
                                          const std::array<std::uint16_t, 7>& key, const bool keyed) {
  const std::size_t steps = n / 56, m = steps * 56;
  std::uint8_t carry = static_cast<std::uint8_t>(key[6]);
  if (m < n) {
    if (source != p) std::memcpy(p + m, source + m, n - m);
    p[n - 1] = static_cast<std::uint8_t>(p[n - 1] + carry);
    for (std::size_t i = n - 1; i-- > m;) p[i] = static_cast<std::uint8_t>(p[i] + p[i + 1]);
    carry = p[m];
    WordPass(p + m, n - m, static_cast<std::uint16_t>(key[2] + (m / 2) * key[4]), key[4],
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
  }
  const __m512i zero = _mm512_setzero_si512();
  const __m512i above = _mm512_load_si512(kFused.Above), spread = _mm512_load_si512(kFused.Spread),
                order = _mm512_load_si512(kFused.Order), before = _mm512_load_si512(kFused.Before);
  alignas(64) std::uint16_t words[3][32];
  const std::size_t top = 28 * (steps - 1);
  Progression64(words[0], key[2], key[4], top);
  Progression64(words[1], key[5], key[1], top);
  for (int k = 28; k < 32; ++k) words[1][k] = words[1][27];
  Progression64(words[2], key[3], key[0], top);
  __m512i sub = _mm512_load_si512(words[0]), mask = _mm512_load_si512(words[1]), add = _mm512_load_si512(words[2]);
  const __m512i subStep = _mm512_set1_epi16(static_cast<short>(28 * key[4]));
  const __m512i maskStep = _mm512_set1_epi16(static_cast<short>(28 * key[1]));
  const __m512i addStep = _mm512_set1_epi16(static_cast<short>(28 * key[0]));
  __m512i carried = _mm512_set1_epi8(static_cast<char>(carry));
  __m512i sums = zero;
  // The top step first: the tail above it needs its last masked byte.
  __m512i pending = ChainStep(keyed, source + 56 * (steps - 1), carried, sub, mask, above, spread, order);
  __m512i pendingAdd = add;
  std::uint16_t tailSum = 0;
  if (m < n) {
    std::uint8_t prev = static_cast<std::uint8_t>(_mm_extract_epi8(_mm512_extracti32x4_epi32(pending, 3), 7));
    std::uint8_t* q = p + m;
    const std::size_t t = n - m;
    for (std::size_t g = 0; g + 7 <= t; g += 7) Unpermute7(q + g, std::make_index_sequence<7>());
    WordPass(q, t, static_cast<std::uint16_t>(key[5] + (m / 2) * key[1]), key[1],
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
    for (std::size_t i = 0; i < t; ++i) {
      const std::uint8_t o = q[i];
      q[i] = static_cast<std::uint8_t>(o + prev);
      prev = o;
    }
    WordPass(q, t, static_cast<std::uint16_t>(key[3] + (m / 2) * key[0]), key[0],
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
    tailSum = ScramblerChecksum(0, q, t);
  }
#pragma GCC unroll 2
  for (std::size_t s = steps - 1; s-- > 0;) {
    if (keyed) {
      sub = _mm512_sub_epi16(sub, subStep);
      mask = _mm512_sub_epi16(mask, maskStep);
      add = _mm512_sub_epi16(add, addStep);
    }
    const __m512i out = ChainStep(keyed, source + 56 * s, carried, sub, mask, above, spread, order);
    FinishStep(keyed, pending, out, pendingAdd, before, p + 56 * (s + 1), sums);
    pending = out;
    pendingAdd = add;
  }
  FinishStep(keyed, pending, _mm512_set1_epi8(static_cast<char>(kChainSeed)), pendingAdd, before, p, sums);
  _mm512_store_si512(words[0], sums);
  std::uint16_t sum = tailSum;
  for (std::uint16_t w : words[0]) sum = static_cast<std::uint16_t>(sum + w);
  return sum;
}

// Two copies of the steps, each with keyed fixed.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint16_t DecodeFused56(
    const std::uint8_t* source, std::uint8_t* p, std::size_t n, const std::array<std::uint16_t, 7>& key) {
  if (std::any_of(key.begin(), key.begin() + 6, [](std::uint16_t w) { return w != 0; }))
    return DecodeSteps(source, p, n, key, true);
  return DecodeSteps(source, p, n, key, false);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef VQ_FUSED_TARGET

// Words start + k * step, k = 0..15.
__attribute__((target("avx2"))) __m256i Progression32(std::uint16_t start, std::uint16_t step) {
  alignas(32) std::uint16_t w[16];
  for (int k = 0; k < 16; ++k) w[k] = static_cast<std::uint16_t>(start + k * step);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
}

// The first and last sweeps of Decode on 32-byte vectors over the first m
// bytes (m a multiple of 32, at least 32); the passes in between and the
// tails are the caller's, as for the 16-byte sweeps. Unkeyed (all six key
// words zero, as the file cache's scrambler is), the word passes are
// identities and left out.
template <bool keyed>
__attribute__((target("avx2"))) void ReverseSweep32(std::uint8_t* p, std::size_t m, std::uint8_t carry,
                                                    std::uint16_t start, std::uint16_t step) {
  // Suffix sums within each 8-byte group by bit shifts, which leave the
  // shuffle unit free; then the next group's total into the low group of
  // each 16-byte lane, the high lane's total into the low lane, and the
  // carry from the vectors after this one, kept in every byte of a vector.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i nextGroup = _mm256_setr_epi8(8, 8, 8, 8, 8, 8, 8, 8, -1, -1, -1, -1, -1, -1, -1, -1, 8, 8, 8, 8, 8, 8,
                                             8, 8, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i carried = _mm256_set1_epi8(static_cast<char>(carry));
  __m256i words = Progression32(static_cast<std::uint16_t>(start + ((m - 32) / 2) * step), step);
  const __m256i wordsStep = _mm256_set1_epi16(static_cast<short>(16 * step));
  for (std::size_t i = m; i > 0;) {
    i -= 32;
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    x = _mm256_add_epi8(x, _mm256_srli_epi64(x, 8));
    x = _mm256_add_epi8(x, _mm256_srli_epi64(x, 16));
    x = _mm256_add_epi8(x, _mm256_srli_epi64(x, 32));
    x = _mm256_add_epi8(x, _mm256_shuffle_epi8(x, nextGroup));
    x = _mm256_add_epi8(x, _mm256_shuffle_epi8(_mm256_permute2x128_si256(x, x, 0x81), zero));
    const __m256i own = _mm256_broadcastb_epi8(_mm256_castsi256_si128(x));
    x = _mm256_add_epi8(x, carried);
    carried = _mm256_add_epi8(carried, own);
    if constexpr (keyed) {
      x = _mm256_sub_epi16(x, words);
      words = _mm256_sub_epi16(words, wordsStep);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), x);
  }
}

// The indices and masks of the 28-byte steps of UnpermuteForward28: four
// 7-byte groups as two 14-byte halves, one in each 16-byte lane, so that
// the groups' shuffles stay within lanes; a lane's last two bytes are spare.
struct TPairIndices {
  // The inverse permutation of a lane's two groups; the spare bytes zero.
  alignas(32) std::uint8_t Unpermute[32];
  // 0xFF on a lane's 14 bytes, 0 on its spare ones.
  alignas(32) std::uint8_t Keep[32];
  // The chain's seed as the last byte of the step before the first.
  alignas(32) std::uint8_t Seed[32];
  constexpr TPairIndices() : Unpermute{}, Keep{}, Seed{} {
    for (int lane = 0; lane < 2; ++lane) {
      std::uint8_t* u = Unpermute + 16 * lane;
      for (int j = 0; j < 7; ++j) {
        u[kPermutation[j]] = static_cast<std::uint8_t>(j);
        u[7 + kPermutation[j]] = static_cast<std::uint8_t>(7 + j);
      }
      u[14] = u[15] = 0x80;
      for (int i = 0; i < 14; ++i) Keep[16 * lane + i] = 0xFF;
    }
    Seed[16 + 13] = kChainSeed;
  }
};
constexpr TPairIndices kPairs;

// Words start + (7 * lane + k) * step for k = 0..6 of each lane; the spare
// word 0, and 0 it stays with a step of 0 there.
__attribute__((target("avx2"))) __m256i PairProgression(std::uint16_t start, std::uint16_t step) {
  alignas(32) std::uint16_t w[16] = {};
  for (int lane = 0; lane < 2; ++lane)
    for (int k = 0; k < 7; ++k) w[8 * lane + k] = static_cast<std::uint16_t>(start + (7 * lane + k) * step);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
}

// A step's worth of progression (14 words), 0 on the spare words.
__attribute__((target("avx2"))) __m256i PairStep(std::uint16_t step) {
  alignas(32) std::uint16_t w[16] = {};
  for (int lane = 0; lane < 2; ++lane)
    for (int k = 0; k < 7; ++k) w[8 * lane + k] = static_cast<std::uint16_t>(14 * step);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
}

// The step at p as its two halves (the spare bytes are whatever follows).
__attribute__((target("avx2"), always_inline)) inline __m256i LoadStep(const std::uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadV(p)), LoadV(p + 14), 1);
}

// The passes after the reverse chain and the first word pass, over all n
// bytes at p (n >= 30), in one forward pass over 28-byte steps: the
// permutation, the mask, the forward chain (each byte's predecessor within
// its half, else the last of the half below) and the last word pass, each
// byte read and written once. A separate permutation pass cost as much as
// the forward chain. The tail past the last whole step (2 to 29 bytes: a
// step's high half reads two bytes past it) goes bytewise. Answers the sum
// of the plain words from 0, as Checksum adds them.
template <bool keyed>
__attribute__((target("avx2"))) std::uint16_t UnpermuteForward28(std::uint8_t* p, std::size_t n,
                                                                 const std::array<std::uint16_t, 7>& key) {
  const std::size_t steps = (n - 2) / 28, m = 28 * steps, t = n - m;
  // The tail's passes up to the chain, taken out first: the last step's
  // store reaches its first two bytes.
  std::uint8_t tail[32];
  std::memcpy(tail, p + m, t);
  for (std::size_t g = 0; g + 7 <= t; g += 7) Unpermute7(tail + g, std::make_index_sequence<7>());
  if constexpr (keyed)
    WordPass(tail, t, static_cast<std::uint16_t>(key[5] + (m / 2) * key[1]), key[1],
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
  const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairs.Keep));
  const __m256i unpermute = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairs.Unpermute));
  __m256i mask = PairProgression(key[5], key[1]), add = PairProgression(key[3], key[0]);
  const __m256i maskStep = PairStep(key[1]), addStep = PairStep(key[0]);
  __m256i previous = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairs.Seed));
  __m256i sums = _mm256_setzero_si256();
  __m256i next = LoadStep(p);
  for (std::size_t s = 0; s < steps; ++s) {
    const __m256i r = next;
    // A step's store reaches the next step's first two bytes: load it first.
    if (s + 1 < steps) next = LoadStep(p + 28 * (s + 1));
    __m256i out = _mm256_shuffle_epi8(r, unpermute);
    if constexpr (keyed) {
      out = _mm256_xor_si256(out, mask);
      mask = _mm256_add_epi16(mask, maskStep);
    }
    const __m256i across = _mm256_bsrli_epi128(_mm256_permute2x128_si256(out, previous, 0x03), 13);
    __m256i plain = _mm256_add_epi8(out, _mm256_or_si256(_mm256_bslli_epi128(out, 1), across));
    previous = out;
    if constexpr (keyed) {
      plain = _mm256_add_epi16(plain, add);
      add = _mm256_add_epi16(add, addStep);
    }
    plain = _mm256_and_si256(plain, keep);
    sums = _mm256_add_epi16(sums, plain);
    StoreV(p + 28 * s, _mm256_castsi256_si128(plain));
    StoreV(p + 28 * s + 14, _mm256_extracti128_si256(plain, 1));
  }
  std::uint8_t prev = static_cast<std::uint8_t>(_mm256_extract_epi8(previous, 29));
  std::uint8_t* q = p + m;
  for (std::size_t k = 0; k < t; ++k) {
    q[k] = static_cast<std::uint8_t>(tail[k] + prev);
    prev = tail[k];
  }
  if constexpr (keyed)
    WordPass(q, t, static_cast<std::uint16_t>(key[3] + (m / 2) * key[0]), key[0],
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
  alignas(32) std::uint16_t words[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), sums);
  std::uint16_t sum = ScramblerChecksum(0, q, t);
  for (std::uint16_t w : words) sum = static_cast<std::uint16_t>(sum + w);
  return sum;
}

// Decode of n >= 32 bytes at p on 32-byte vectors: the reverse chain with
// the first word pass, backwards, over the first m bytes (a multiple of 32)
// after the tail past them bytewise; then the rest in UnpermuteForward28.
// key: the six key words, then the key byte. Answers the sum of the plain
// words from 0, as Checksum adds them.
template <bool keyed>
std::uint16_t DecodeSweeps32(std::uint8_t* p, std::size_t n, const std::array<std::uint16_t, 7>& key) {
  const std::size_t m = n - n % 32;
  p[n - 1] = static_cast<std::uint8_t>(p[n - 1] + key[6]);
  for (std::size_t i = n - 1; i-- > m;) p[i] = static_cast<std::uint8_t>(p[i] + p[i + 1]);
  const std::uint8_t carry = m < n ? p[m] : 0;
  WordPass(p + m, n - m, static_cast<std::uint16_t>(key[2] + (m / 2) * key[4]), key[4],
           [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
  ReverseSweep32<keyed>(p, m, carry, key[2], key[4]);
  return UnpermuteForward28<keyed>(p, n, key);
}

// DecodeSweeps32 with keyed fixed (where the processor has AVX2).
std::uint16_t DecodeWide(std::uint8_t* p, std::size_t n, const std::array<std::uint16_t, 7>& key) {
  if (std::any_of(key.begin(), key.begin() + 6, [](std::uint16_t w) { return w != 0; }))
    return DecodeSweeps32<true>(p, n, key);
  return DecodeSweeps32<false>(p, n, key);
}

}  // namespace

void TScrambler::DecodeNarrow(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
  if (length <= offset) return;
  const std::size_t n = length - offset;
  if (n < 16) {
    DecodeBytewise(buf, length, offset);
    return;
  }
  std::uint8_t* p = buf + offset;
  if (n >= 32 && HasAvx2()) {
    DecodeWide(p, n, FusedKey());
    return;
  }
  // Each pass runs on 16-byte vectors over the first m bytes and bytewise
  // (or word by word, the progression going on) over the rest.
  const std::size_t m = n - n % 16;
  const auto tailStart = [m](std::uint16_t start, std::uint16_t step) {
    return static_cast<std::uint16_t>(start + (m / 2) * step);
  };
  // Three sweeps: the reverse chain with the first word pass, backwards; the
  // permutation; the second word pass, the forward chain and the last word
  // pass, forwards. The tail past m goes first in the backward sweep and
  // last in the forward one, in the passes' own order.
  // The reverse chain is a suffix sum: each vector's own in four shifted
  // adds, plus the sum carried in from the vector after it.
  p[n - 1] = static_cast<std::uint8_t>(p[n - 1] + key_[12]);
  for (std::size_t i = n - 1; i-- > m;) p[i] = static_cast<std::uint8_t>(p[i] + p[i + 1]);
  {
    std::uint8_t carry = m < n ? p[m] : 0;
    WordPass(p + m, n - m, tailStart(Word(2), Word(4)), Word(4),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
    const __m128i first = Progression(Word(2), Word(4));
    for (std::size_t i = m; i > 0;) {
      i -= 16;
      __m128i x = LoadV(p + i);
      x = _mm_add_epi8(x, _mm_srli_si128(x, 1));
      x = _mm_add_epi8(x, _mm_srli_si128(x, 2));
      x = _mm_add_epi8(x, _mm_srli_si128(x, 4));
      x = _mm_add_epi8(x, _mm_srli_si128(x, 8));
      // Only the scalar carry chains from vector to vector.
      const auto own = static_cast<std::uint8_t>(_mm_cvtsi128_si32(x));
      x = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(carry)));
      carry = static_cast<std::uint8_t>(carry + own);
      const __m128i v = _mm_add_epi16(first, _mm_set1_epi16(static_cast<short>((i / 2) * Word(4))));
      StoreV(p + i, _mm_sub_epi16(x, v));
    }
  }
  {
    std::size_t g = HasSsse3() ? Unpermute14(p, n) : 0;
    for (; g + 7 <= n; g += 7) Unpermute7(p + g, std::make_index_sequence<7>());
  }
  {
    __m128i mask = Progression(Word(5), Word(1)), add = Progression(Word(3), Word(0));
    const __m128i maskStep = _mm_set1_epi16(static_cast<short>(8 * Word(1)));
    const __m128i addStep = _mm_set1_epi16(static_cast<short>(8 * Word(0)));
    std::uint8_t prev = kChainSeed;
    for (std::size_t i = 0; i < m; i += 16) {
      const __m128i out = _mm_xor_si128(LoadV(p + i), mask);
      const __m128i before = _mm_or_si128(_mm_slli_si128(out, 1), _mm_cvtsi32_si128(prev));
      StoreV(p + i, _mm_add_epi16(_mm_add_epi8(out, before), add));
      prev = static_cast<std::uint8_t>(_mm_extract_epi16(out, 7) >> 8);
      mask = _mm_add_epi16(mask, maskStep);
      add = _mm_add_epi16(add, addStep);
    }
    WordPass(p + m, n - m, tailStart(Word(5), Word(1)), Word(1),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
    for (std::size_t i = m; i < n; ++i) {
      const std::uint8_t out = p[i];
      p[i] = static_cast<std::uint8_t>(out + prev);
      prev = out;
    }
    WordPass(p + m, n - m, tailStart(Word(3), Word(0)), Word(0),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
  }
}
#else
void TScrambler::DecodeNarrow(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
  if (length <= offset) return;
  const std::size_t n = length - offset;
  if (n < 8) {
    DecodeBytewise(buf, length, offset);
    return;
  }
  std::uint8_t* p = buf + offset;
  // The chained difference and the permutation are sequential or byte
  // shuffles and stay bytewise; the word and byte arithmetic passes run on
  // 64-bit lanes over the first m bytes and word by word over the rest, whose
  // progression goes on from where the lanes stopped.
  const std::size_t m = n - n % 8;
  const auto tailStart = [m](std::uint16_t start, std::uint16_t step) {
    return static_cast<std::uint16_t>(start + (m / 2) * step);
  };
  // The reverse chain is a suffix sum of bytes: the tail past m bytewise,
  // then each 64-bit word from the last: its own suffix sums in three
  // shifted lane adds, plus the sum carried in from the word after it.
  p[n - 1] = static_cast<std::uint8_t>(p[n - 1] + key_[12]);
  for (std::size_t i = n - 1; i-- > m;) p[i] = static_cast<std::uint8_t>(p[i] + p[i + 1]);
  {
    std::uint8_t carry = m < n ? p[m] : 0;
    for (std::size_t i = m; i > 0;) {
      i -= 8;
      std::uint64_t x = Load64(p + i);
      x = Add8(x, x >> 8);
      x = Add8(x, x >> 16);
      x = Add8(x, x >> 32);
      x = Add8(x, 0x0101010101010101ULL * carry);
      carry = static_cast<std::uint8_t>(x);
      Store64(p + i, x);
    }
  }
  {
    Lanes l(Word(2), Word(4));
    for (std::size_t i = 0; i < m; i += 8, l.Next()) Store64(p + i, Sub16(Load64(p + i), l.value));
    WordPass(p + m, n - m, tailStart(Word(2), Word(4)), Word(4),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w - v); });
  }
  for (std::size_t g = 0; g + 7 <= n; g += 7) Unpermute7(p + g, std::make_index_sequence<7>());
  {
    Lanes l(Word(5), Word(1));
    for (std::size_t i = 0; i < m; i += 8, l.Next()) Store64(p + i, Load64(p + i) ^ l.value);
    WordPass(p + m, n - m, tailStart(Word(5), Word(1)), Word(1),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w ^ v); });
  }
  std::uint8_t prev = kChainSeed;
  for (std::size_t i = 0; i < m; i += 8) {
    const std::uint64_t out = Load64(p + i);
    Store64(p + i, Add8(out, (out << 8) | prev));
    prev = static_cast<std::uint8_t>(out >> 56);
  }
  for (std::size_t i = m; i < n; ++i) {
    const std::uint8_t out = p[i];
    p[i] = static_cast<std::uint8_t>(out + prev);
    prev = out;
  }
  {
    Lanes l(Word(3), Word(0));
    for (std::size_t i = 0; i < m; i += 8, l.Next()) Store64(p + i, Add16(Load64(p + i), l.value));
    WordPass(p + m, n - m, tailStart(Word(3), Word(0)), Word(0),
             [](std::uint16_t w, std::uint16_t v) { return static_cast<std::uint16_t>(w + v); });
  }
}

#endif

void TScrambler::Decode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
#if defined(__SSE2__)
  if (length > offset && length - offset >= 56 && HasByteShuffle64()) {
    DecodeFused56(buf + offset, buf + offset, length - offset, FusedKey());
    return;
  }
#endif
  DecodeNarrow(buf, length, offset);
}

std::uint16_t TScrambler::DecodeCopy(const std::uint8_t* source, std::uint8_t* target, std::uint16_t length) const {
#if defined(__SSE2__)
  if (length >= 56 && HasByteShuffle64())
    return static_cast<std::uint16_t>(kChecksumStart + DecodeFused56(source, target, length, FusedKey()));
#endif
  return DecodeCopyNarrow(source, target, length);
}

std::uint16_t TScrambler::DecodeCopyNarrow(const std::uint8_t* source, std::uint8_t* target,
                                           std::uint16_t length) const {
#if defined(__SSE2__)
  if (length >= 32 && HasAvx2()) {
    if (source != target) std::memcpy(target, source, length);
    return static_cast<std::uint16_t>(kChecksumStart + DecodeWide(target, length, FusedKey()));
  }
#endif
  return TBaseScrambler::DecodeCopy(source, target, length);
}

std::uint16_t TBaseScrambler::DecodeCopy(const std::uint8_t* source, std::uint8_t* target, std::uint16_t length) const {
  if (length > 0 && source != target) std::memmove(target, source, length);
  Decode(target, length, 0);
  return Checksum(target, length, 0);
}

std::uint16_t TScrambler::Checksum(const std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const {
  if (length <= offset) return kChecksumStart;
  return ScramblerChecksum(kChecksumStart, buf + offset, length - offset);
}

namespace {

// -1 until fixed; then 0 or 1.
std::atomic<int> gUseNull{-1};

bool IsAqtimeSwitch(std::string_view a) {
  if (a.size() != 7 || (a[0] != '-' && a[0] != '/')) return false;
  static constexpr std::string_view kName = "aqtime";
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i + 1])) != kName[i]) return false;
  }
  return true;
}

}  // namespace

void SetUseNullScramblerFromArgs(int argc, const char* const* argv) {
  bool found = false;
  for (int i = 1; i < argc; ++i) found = found || IsAqtimeSwitch(argv[i]);
  gUseNull = found ? 1 : 0;
}

void SetUseNullScrambler(bool value) { gUseNull = value ? 1 : 0; }

bool UseNullScrambler() {
  if (gUseNull < 0) {
    // Not fixed by the program: read our own command line once.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::stringstream ss(all);
    for (std::string a; std::getline(ss, a, '\0');) args.push_back(a);
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    SetUseNullScramblerFromArgs(static_cast<int>(argv.size()), argv.data());
  }
  return gUseNull == 1;
}

std::uint16_t TSummedNullScrambler::Checksum(const std::uint8_t* buf, std::uint16_t length,
                                             std::uint16_t offset) const {
  constexpr std::uint16_t kStart = 21315;  // the old constant, as the sum of nothing
  if (length <= offset) return kStart;
  return ScramblerChecksum(kStart, buf + offset, length - offset);
}

std::unique_ptr<TBaseScrambler> PassThroughScrambler(std::uint16_t version) {
  if (version == 2) return std::make_unique<TSummedNullScrambler>();
  return std::make_unique<TNullScrambler>();
}

std::unique_ptr<TBaseScrambler> CreateQdbScrambler() {
  if (UseNullScrambler()) return std::make_unique<TSummedNullScrambler>();
  return std::make_unique<TScrambler>();
}

std::unique_ptr<TBaseScrambler> CreateScrambler() {
  if (UseNullScrambler()) return std::make_unique<TNullScrambler>();
  return std::make_unique<TScrambler>();
}

}  // namespace vq
