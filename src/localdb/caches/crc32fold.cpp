#include "localdb/caches/crc32fold.h"

#include <libdeflate.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vq {

namespace {

#if defined(__x86_64__)
#define VQ_FOLD_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul")))

bool HasFold256() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}

// Each 16-byte lane of a times x^(D+32) (low half) and x^(D-32) (high half)
// modulo the polynomial, bit-reflected, plus d: a moved D bits on onto d.
VQ_FOLD_TARGET inline __m256i Fold(__m256i a, __m256i k, __m256i d) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x00), _mm256_clmulepi64_epi128(a, k, 0x11)),
                          d);
}

VQ_FOLD_TARGET inline __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// n >= 128. Four 32-byte accumulators take 128 bytes a round; they fold into
// one, which takes the 32-byte pieces left, and its two lanes into one. That
// 16-byte rest leaves the CRC register as the message did (the starting
// value went into the message's first four bytes), so its CRC from zero,
// then the bytes under 32 left, finish it.
VQ_FOLD_TARGET std::uint32_t Fold256(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  const __m256i by1024 = _mm256_setr_epi64x(0x1e88ef372, 0x14a7fe880, 0x1e88ef372, 0x14a7fe880);
  const __m256i by256 = _mm256_setr_epi64x(0xf1da05aa, 0x15a546366, 0xf1da05aa, 0x15a546366);
  const __m128i by128 = _mm_set_epi64x(0xccaa009e, 0x1751997d0);
  __m256i a0 = _mm256_xor_si256(Load(p), _mm256_castsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~crc))));
  __m256i a1 = Load(p + 32), a2 = Load(p + 64), a3 = Load(p + 96);
  for (p += 128, n -= 128; n >= 128; p += 128, n -= 128) {
    a0 = Fold(a0, by1024, Load(p));
    a1 = Fold(a1, by1024, Load(p + 32));
    a2 = Fold(a2, by1024, Load(p + 64));
    a3 = Fold(a3, by1024, Load(p + 96));
  }
  __m256i a = Fold(Fold(Fold(a0, by256, a1), by256, a2), by256, a3);
  for (; n >= 32; p += 32, n -= 32) a = Fold(a, by256, Load(p));
  const __m128i low = _mm256_castsi256_si128(a);
  const __m128i rest =
      _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(low, by128, 0x00), _mm_clmulepi64_si128(low, by128, 0x11)),
                    _mm256_extracti128_si256(a, 1));
  alignas(16) std::uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), rest);
  return static_cast<std::uint32_t>(libdeflate_crc32(libdeflate_crc32(0xFFFFFFFF, bytes, 16), p, n));
}
#undef VQ_FOLD_TARGET
#endif

}  // namespace

std::uint32_t Crc32Fold(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
#if defined(__x86_64__)
  // Short runs cost less in libdeflate than the folds' set-up and finish.
  if (size >= 256 && HasFold256()) return Fold256(crc, p, size);
#endif
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, p, size));
}

}  // namespace vq
