#include "refload/dbsync/sevenzip.h"

#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtl/streams.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kSignatureHeaderSize = 32;
constexpr int kMaxCoders = 4;
constexpr int kMaxHeaderNesting = 4;
constexpr std::size_t kChunk = 1 << 16;

enum : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCRC = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kName = 0x11,
  kEncodedHeader = 0x17,
};

const TBytes kMethodAES = {0x06, 0xF1, 0x07, 0x01};
const TBytes kMethodLZMA = {0x03, 0x01, 0x01};
const TBytes kMethodLZMA2 = {0x21};
const TBytes kMethodCopy = {0x00};

[[noreturn]] void Fail(const std::string& what) { throw E7zError("7z: " + what); }

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  return lzma_crc32(data, size, crc);
}

std::uint32_t GetUInt32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t GetUInt64(const std::uint8_t* p) { return GetUInt32(p) | std::uint64_t(GetUInt32(p + 4)) << 32; }

// Reads header bytes; every read past the end is a damaged header.
class THeaderReader {
 public:
  THeaderReader(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

  std::size_t Remaining() const { return n_ - pos_; }
  std::uint8_t Byte() {
    if (pos_ >= n_) Fail("the header is damaged");
    return p_[pos_++];
  }
  const std::uint8_t* Bytes(std::uint64_t count) {
    if (count > Remaining()) Fail("the header is damaged");
    const std::uint8_t* at = p_ + pos_;
    pos_ += static_cast<std::size_t>(count);
    return at;
  }
  std::uint64_t Number() {
    std::uint8_t first = Byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) return value | (std::uint64_t(first & (mask - 1)) << (8 * i));
      value |= std::uint64_t(Byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A count of items that each take at least one header byte.
  std::uint64_t Count() {
    std::uint64_t count = Number();
    if (count > Remaining()) Fail("the header is damaged");
    return count;
  }
  std::uint32_t UInt32() { return GetUInt32(Bytes(4)); }
  void SkipData() { Bytes(Number()); }
  // A bit vector of count items, the first in the high bit.
  std::vector<bool> Bits(std::uint64_t count) {
    if ((count + 7) / 8 > Remaining()) Fail("the header is damaged");
    std::vector<bool> bits(static_cast<std::size_t>(count));
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (i % 8 == 0) b = Byte();
      bits[i] = (b & (0x80 >> (i % 8))) != 0;
    }
    return bits;
  }
  std::vector<std::optional<std::uint32_t>> Digests(std::uint64_t count) {
    std::uint8_t allDefined = Byte();
    std::vector<bool> defined = allDefined ? std::vector<bool>(static_cast<std::size_t>(count), true) : Bits(count);
    std::vector<std::optional<std::uint32_t>> digests(defined.size());
    for (std::size_t i = 0; i < defined.size(); ++i)
      if (defined[i]) digests[i] = UInt32();
    return digests;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

struct TCoder {
  TBytes Id;
  TBytes Props;
};

struct TFolder {
  std::vector<TCoder> Coders;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Bonds;  // (in stream, out stream)
  std::uint64_t PackedIn = 0;
  std::uint64_t MainOut = 0;
  std::vector<std::uint64_t> UnpackSizes;  // per coder (one out stream each)
  std::optional<std::uint32_t> Crc;
  std::uint64_t UnpackSize() const { return UnpackSizes[static_cast<std::size_t>(MainOut)]; }
};

struct TStreamsInfo {
  std::uint64_t PackPos = 0;
  std::vector<std::uint64_t> PackSizes;
  std::vector<std::optional<std::uint32_t>> PackCrcs;
  std::vector<TFolder> Folders;
  // Per folder: sizes and CRCs of its items.
  std::vector<std::vector<std::uint64_t>> SubSizes;
  std::vector<std::vector<std::optional<std::uint32_t>>> SubCrcs;
};

TFolder ReadFolder(THeaderReader& r) {
  TFolder f;
  std::uint64_t numCoders = r.Number();
  if (numCoders < 1 || numCoders > kMaxCoders) Fail("unsupported number of coders");
  for (std::uint64_t i = 0; i < numCoders; ++i) {
    std::uint8_t flags = r.Byte();
    if (flags & 0xC0) Fail("unsupported coder flags");
    std::size_t idSize = flags & 0x0F;
    if (idSize > 8) Fail("unsupported coder id");
    TCoder c;
    const std::uint8_t* id = r.Bytes(idSize);
    c.Id.assign(id, id + idSize);
    if (flags & 0x10) {
      if (r.Number() != 1 || r.Number() != 1) Fail("unsupported coder streams");
    }
    if (flags & 0x20) {
      std::uint64_t size = r.Number();
      if (size > 256) Fail("the header is damaged");
      const std::uint8_t* props = r.Bytes(size);
      c.Props.assign(props, props + size);
    }
    f.Coders.push_back(std::move(c));
  }
  std::vector<bool> inBound(f.Coders.size()), outBound(f.Coders.size());
  for (std::size_t i = 0; i + 1 < f.Coders.size(); ++i) {
    std::uint64_t in = r.Number(), out = r.Number();
    if (in >= numCoders || out >= numCoders || inBound[in] || outBound[out] || in == out) Fail("the header is damaged");
    inBound[in] = outBound[out] = true;
    f.Bonds.emplace_back(in, out);
  }
  for (std::size_t i = 0; i < f.Coders.size(); ++i) {
    if (!inBound[i]) f.PackedIn = i;
    if (!outBound[i]) f.MainOut = i;
  }
  // The chain from the main coder back must reach the packed stream.
  std::uint64_t c = f.MainOut;
  for (std::size_t step = 0;; ++step) {
    if (step > f.Coders.size()) Fail("the header is damaged");
    auto bond = std::find_if(f.Bonds.begin(), f.Bonds.end(), [&](auto& b) { return b.first == c; });
    if (bond == f.Bonds.end()) break;
    c = bond->second;
  }
  if (c != f.PackedIn) Fail("the header is damaged");
  return f;
}

void ReadPackInfo(THeaderReader& r, TStreamsInfo& s) {
  s.PackPos = r.Number();
  std::uint64_t count = r.Count();
  s.PackSizes.assign(static_cast<std::size_t>(count), 0);
  s.PackCrcs.assign(static_cast<std::size_t>(count), std::nullopt);
  for (;;) {
    std::uint64_t type = r.Number();
    if (type == kEnd) break;
    if (type == kSize) {
      for (auto& size : s.PackSizes) size = r.Number();
    } else if (type == kCRC) {
      s.PackCrcs = r.Digests(count);
    } else {
      r.SkipData();
    }
  }
}

void ReadUnpackInfo(THeaderReader& r, TStreamsInfo& s) {
  if (r.Number() != kFolder) Fail("the header is damaged");
  std::uint64_t count = r.Count();
  if (r.Byte() != 0) Fail("external folders are not supported");
  for (std::uint64_t i = 0; i < count; ++i) s.Folders.push_back(ReadFolder(r));
  if (r.Number() != kCodersUnpackSize) Fail("the header is damaged");
  for (auto& f : s.Folders) {
    f.UnpackSizes.resize(f.Coders.size());
    for (auto& size : f.UnpackSizes) size = r.Number();
  }
  for (;;) {
    std::uint64_t type = r.Number();
    if (type == kEnd) break;
    if (type == kCRC) {
      auto digests = r.Digests(count);
      for (std::size_t i = 0; i < s.Folders.size(); ++i) s.Folders[i].Crc = digests[i];
    } else {
      r.SkipData();
    }
  }
}

void ReadSubStreamsInfo(THeaderReader& r, TStreamsInfo& s) {
  std::vector<std::uint64_t> counts(s.Folders.size(), 1);
  std::uint64_t type = r.Number();
  if (type == kNumUnpackStream) {
    std::uint64_t total = 0;
    for (auto& n : counts) {
      n = r.Number();
      total += n;
      // Each item but one per folder takes a size byte at least.
      if (n > r.Remaining() + 1 || total > r.Remaining() + s.Folders.size()) Fail("the header is damaged");
    }
    type = r.Number();
  }
  s.SubSizes.resize(s.Folders.size());
  s.SubCrcs.resize(s.Folders.size());
  bool haveSizes = type == kSize;
  for (std::size_t i = 0; i < s.Folders.size(); ++i) {
    if (counts[i] == 0) continue;
    std::uint64_t sum = 0;
    if (haveSizes) {
      for (std::uint64_t k = 0; k + 1 < counts[i]; ++k) {
        std::uint64_t size = r.Number();
        if (size > s.Folders[i].UnpackSize() - sum) Fail("the header is damaged");
        sum += size;
        s.SubSizes[i].push_back(size);
      }
    } else if (counts[i] > 1) {
      Fail("the header is damaged");
    }
    s.SubSizes[i].push_back(s.Folders[i].UnpackSize() - sum);
  }
  if (haveSizes) type = r.Number();
  std::uint64_t needDigests = 0;
  for (std::size_t i = 0; i < s.Folders.size(); ++i)
    if (!(counts[i] == 1 && s.Folders[i].Crc)) needDigests += counts[i];
  for (std::size_t i = 0; i < s.Folders.size(); ++i) s.SubCrcs[i].assign(s.SubSizes[i].size(), std::nullopt);
  for (;;) {
    if (type == kEnd) break;
    if (type == kCRC) {
      auto digests = r.Digests(needDigests);
      std::size_t k = 0;
      for (std::size_t i = 0; i < s.Folders.size(); ++i) {
        if (counts[i] == 1 && s.Folders[i].Crc) continue;
        for (auto& crc : s.SubCrcs[i]) crc = digests[k++];
      }
    } else {
      r.SkipData();
    }
    type = r.Number();
  }
  for (std::size_t i = 0; i < s.Folders.size(); ++i)
    if (counts[i] == 1 && s.Folders[i].Crc) s.SubCrcs[i][0] = s.Folders[i].Crc;
}

TStreamsInfo ReadStreamsInfo(THeaderReader& r) {
  TStreamsInfo s;
  for (;;) {
    std::uint64_t type = r.Number();
    if (type == kEnd) break;
    if (type == kPackInfo)
      ReadPackInfo(r, s);
    else if (type == kUnpackInfo)
      ReadUnpackInfo(r, s);
    else if (type == kSubStreamsInfo)
      ReadSubStreamsInfo(r, s);
    else
      Fail("the header is damaged");
  }
  if (s.SubSizes.empty()) {
    for (auto& f : s.Folders) {
      s.SubSizes.push_back({f.UnpackSize()});
      s.SubCrcs.push_back({f.Crc});
    }
  }
  if (s.Folders.size() > s.PackSizes.size()) Fail("the header is damaged");
  return s;
}

// --- Key derivation ---------------------------------------------------------

std::atomic<std::int64_t> gDerivations{0};

using TKey = std::array<std::uint8_t, 32>;

TKey DeriveKey(const std::string& password, const TBytes& salt, int cyclesPower) {
  static std::mutex cacheLock;
  static std::map<std::string, TKey> cache;
  std::u16string wide = Utf8ToWide(password);
  TBytes pw;
  for (char16_t c : wide) {
    pw.push_back(static_cast<std::uint8_t>(c));
    pw.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  std::string cacheKey = std::to_string(cyclesPower) + ":" + std::string(salt.begin(), salt.end()) + ":" +
                         std::string(pw.begin(), pw.end());
  {
    std::lock_guard lock(cacheLock);
    if (auto it = cache.find(cacheKey); it != cache.end()) return it->second;
  }
  TKey key{};
  if (cyclesPower == 0x3F) {
    TBytes raw = salt;
    raw.insert(raw.end(), pw.begin(), pw.end());
    std::copy_n(raw.begin(), std::min<std::size_t>(raw.size(), key.size()), key.begin());
  } else {
    ++gDerivations;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) Fail("SHA-256 is not available");
    const std::size_t round = salt.size() + pw.size() + 8;
    const std::uint64_t rounds = std::uint64_t(1) << cyclesPower;
    const std::size_t perBatch = std::max<std::size_t>(1, (1 << 16) / round);
    TBytes batch;
    batch.reserve(perBatch * round);
    for (std::uint64_t i = 0; i < rounds;) {
      batch.clear();
      for (std::size_t k = 0; k < perBatch && i < rounds; ++k, ++i) {
        batch.insert(batch.end(), salt.begin(), salt.end());
        batch.insert(batch.end(), pw.begin(), pw.end());
        for (int b = 0; b < 8; ++b) batch.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
      }
      EVP_DigestUpdate(ctx.get(), batch.data(), batch.size());
    }
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), key.data(), &len);
  }
  std::lock_guard lock(cacheLock);
  if (cache.size() >= 16) cache.clear();
  cache.emplace(std::move(cacheKey), key);
  return key;
}

struct TAesProps {
  int CyclesPower = 0;
  TBytes Salt;
  std::array<std::uint8_t, 16> Iv{};
};

TAesProps ParseAesProps(const TBytes& props) {
  if (props.empty()) Fail("the header is damaged");
  TAesProps a;
  std::uint8_t b0 = props[0];
  a.CyclesPower = b0 & 0x3F;
  if ((b0 & 0xC0) == 0) {
    if (props.size() != 1) Fail("the header is damaged");
    return a;
  }
  if (props.size() < 2) Fail("the header is damaged");
  std::uint8_t b1 = props[1];
  std::size_t saltSize = ((b0 >> 7) & 1) + (b1 >> 4);
  std::size_t ivSize = ((b0 >> 6) & 1) + (b1 & 0x0F);
  if (props.size() != 2 + saltSize + ivSize) Fail("the header is damaged");
  a.Salt.assign(props.begin() + 2, props.begin() + 2 + static_cast<std::ptrdiff_t>(saltSize));
  std::copy_n(props.begin() + 2 + static_cast<std::ptrdiff_t>(saltSize), ivSize, a.Iv.begin());
  return a;
}

// --- Decoding pipeline ------------------------------------------------------

class TSource {
 public:
  virtual ~TSource() = default;
  // Up to n bytes; 0 only at the end.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t n) = 0;
};

class TPackSource final : public TSource {
 public:
  TPackSource(TStream& stream, std::uint64_t size, std::optional<std::uint32_t> crc)
      : stream_(stream), left_(size), crc_(crc) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    if (n == 0) {
      if (crc_ && *crc_ != sum_) Fail("CRC error in packed data");
      return 0;
    }
    std::int64_t got = stream_.Read(buffer, static_cast<std::int64_t>(n));
    if (got <= 0) Fail("unexpected end of archive");
    left_ -= static_cast<std::uint64_t>(got);
    sum_ = Crc32(buffer, static_cast<std::size_t>(got), sum_);
    return static_cast<std::size_t>(got);
  }

 private:
  TStream& stream_;
  std::uint64_t left_;
  std::optional<std::uint32_t> crc_;
  std::uint32_t sum_ = 0;
};

class TAesSource final : public TSource {
 public:
  TAesSource(TSource& in, const TBytes& props, const std::string& password, std::uint64_t outSize,
             const T7zReadLimits& limits)
      : in_(in), left_(outSize), ctx_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
    TAesProps a = ParseAesProps(props);
    if (a.CyclesPower != 0x3F && a.CyclesPower > limits.MaxCyclesPower) Fail("unsupported key derivation");
    TKey key = DeriveKey(password, a.Salt, a.CyclesPower);
    if (!ctx_ || EVP_DecryptInit_ex(ctx_.get(), EVP_aes_256_cbc(), nullptr, key.data(), a.Iv.data()) != 1)
      Fail("AES is not available");
    EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
    cipher_.resize(kChunk);
    plain_.resize(kChunk + 16);
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t n) override {
    if (left_ == 0) return 0;
    if (pos_ == have_) Fill();
    std::size_t take = std::min({n, have_ - pos_, static_cast<std::size_t>(std::min<std::uint64_t>(left_, n))});
    std::memcpy(buffer, plain_.data() + pos_, take);
    pos_ += take;
    left_ -= take;
    return take;
  }

 private:
  void Fill() {
    std::size_t got = 0;
    while (got < cipher_.size()) {
      std::size_t n = in_.Read(cipher_.data() + got, cipher_.size() - got);
      if (n == 0) break;
      got += n;
      if (got % 16 == 0 && got >= 16) break;
    }
    if (got == 0 || got % 16 != 0) Fail("unexpected end of encrypted data");
    int outLen = 0;
    if (EVP_DecryptUpdate(ctx_.get(), plain_.data(), &outLen, cipher_.data(), static_cast<int>(got)) != 1)
      Fail("data error");
    pos_ = 0;
    have_ = static_cast<std::size_t>(outLen);
    if (have_ == 0) Fail("data error");
  }

  TSource& in_;
  std::uint64_t left_;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
  TBytes cipher_, plain_;
  std::size_t pos_ = 0, have_ = 0;
};

class TCopySource final : public TSource {
 public:
  TCopySource(TSource& in, std::uint64_t outSize) : in_(in), left_(outSize) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    if (n == 0) return 0;
    std::size_t got = in_.Read(buffer, n);
    if (got == 0) Fail("unexpected end of data");
    left_ -= got;
    return got;
  }

 private:
  TSource& in_;
  std::uint64_t left_;
};

class TLzmaSource final : public TSource {
 public:
  TLzmaSource(TSource& in, const TCoder& coder, std::uint64_t outSize, const T7zReadLimits& limits)
      : in_(in), left_(outSize) {
    bool lzma2 = coder.Id == kMethodLZMA2;
    lzma_filter filters[2] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, coder.Props.data(), coder.Props.size()) != LZMA_OK)
      Fail("unsupported LZMA properties");
    options_.reset(static_cast<lzma_options_lzma*>(filters[0].options));
    // A dictionary never needs to exceed the output it serves.
    options_->dict_size = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(options_->dict_size, outSize)));
    if (!lzma2) {
      filters[0].id = LZMA_FILTER_LZMA1EXT;
      options_->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
      lzma_set_ext_size(*options_, outSize);
    }
    std::uint64_t memory = lzma_raw_decoder_memusage(filters);
    if (memory == UINT64_MAX || memory > static_cast<std::uint64_t>(limits.MaxDecoderMemory))
      Fail("the decoder would need too much memory");
    if (lzma_raw_decoder(&strm_, filters) != LZMA_OK) Fail("unsupported LZMA properties");
    input_.resize(kChunk);
  }
  ~TLzmaSource() override { lzma_end(&strm_); }

  std::size_t Read(std::uint8_t* buffer, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    if (n == 0) return 0;
    strm_.next_out = buffer;
    strm_.avail_out = n;
    while (strm_.avail_out == n) {
      if (strm_.avail_in == 0 && !inputEnded_) {
        strm_.avail_in = in_.Read(input_.data(), input_.size());
        strm_.next_in = input_.data();
        inputEnded_ = strm_.avail_in == 0;
      }
      lzma_ret ret = lzma_code(&strm_, inputEnded_ ? LZMA_FINISH : LZMA_RUN);
      if (ret == LZMA_STREAM_END) {
        if (strm_.avail_out == n) Fail("data error");
        break;
      }
      if (ret != LZMA_OK) Fail("data error");
    }
    std::size_t produced = n - strm_.avail_out;
    left_ -= produced;
    return produced;
  }

 private:
  struct TFree {
    void operator()(lzma_options_lzma* p) const { std::free(p); }
  };
  TSource& in_;
  std::uint64_t left_;
  lzma_stream strm_ = LZMA_STREAM_INIT;
  std::unique_ptr<lzma_options_lzma, TFree> options_;
  TBytes input_;
  bool inputEnded_ = false;
};

// The folder's chain of sources, the main coder's last.
class TFolderDecoder {
 public:
  TFolderDecoder(TStream& archive, std::uint64_t packStart, std::uint64_t packSize,
                 std::optional<std::uint32_t> packCrc, const TFolder& folder, const std::string& password,
                 const T7zReadLimits& limits) {
    archive.SetPosition(static_cast<std::int64_t>(packStart));
    sources_.push_back(std::make_unique<TPackSource>(archive, packSize, packCrc));
    // From the main coder back to the packed stream, then built forwards.
    std::vector<std::uint64_t> chain{folder.MainOut};
    for (;;) {
      std::uint64_t c = chain.back();
      auto bond = std::find_if(folder.Bonds.begin(), folder.Bonds.end(), [&](auto& b) { return b.first == c; });
      if (bond == folder.Bonds.end()) break;
      chain.push_back(bond->second);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const TCoder& coder = folder.Coders[static_cast<std::size_t>(*it)];
      std::uint64_t outSize = folder.UnpackSizes[static_cast<std::size_t>(*it)];
      TSource& in = *sources_.back();
      if (coder.Id == kMethodAES)
        sources_.push_back(std::make_unique<TAesSource>(in, coder.Props, password, outSize, limits));
      else if (coder.Id == kMethodLZMA || coder.Id == kMethodLZMA2)
        sources_.push_back(std::make_unique<TLzmaSource>(in, coder, outSize, limits));
      else if (coder.Id == kMethodCopy)
        sources_.push_back(std::make_unique<TCopySource>(in, outSize));
      else
        Fail("unsupported method");
    }
  }
  // Exactly n bytes into buffer, in parts.
  void ReadExactly(std::uint8_t* buffer, std::size_t n) {
    while (n > 0) {
      std::size_t got = sources_.back()->Read(buffer, n);
      if (got == 0) Fail("unexpected end of data");
      buffer += got;
      n -= got;
    }
  }

 private:
  std::vector<std::unique_ptr<TSource>> sources_;
};

struct TArchiveLayout {
  std::uint64_t FileSize = 0;
};

// Where folder i's packed stream starts, checked against the file.
std::uint64_t PackStart(const TStreamsInfo& s, std::size_t folder, std::uint64_t fileSize) {
  std::uint64_t pos = kSignatureHeaderSize;
  if (s.PackPos > fileSize - pos) Fail("unexpected end of archive");
  pos += s.PackPos;
  for (std::size_t i = 0; i < s.PackSizes.size(); ++i) {
    if (s.PackSizes[i] > fileSize - pos) Fail("unexpected end of archive");
    if (i == folder) return pos;
    pos += s.PackSizes[i];
  }
  Fail("the header is damaged");
}

TBytes DecodeHeaderFolder(TStream& archive, const TStreamsInfo& s, std::uint64_t fileSize, const std::string& password,
                          const T7zReadLimits& limits) {
  if (s.Folders.size() != 1) Fail("the header is damaged");
  const TFolder& f = s.Folders[0];
  std::uint64_t size = f.UnpackSize();
  if (size > static_cast<std::uint64_t>(limits.MaxHeaderSize)) Fail("the header is too large");
  std::uint64_t start = PackStart(s, 0, fileSize);
  TFolderDecoder decoder(archive, start, s.PackSizes[0], s.PackCrcs[0], f, password, limits);
  TBytes header(static_cast<std::size_t>(size));
  decoder.ReadExactly(header.data(), header.size());
  if (f.Crc && Crc32(header.data(), header.size()) != *f.Crc) Fail("wrong password or damaged header");
  return header;
}

}  // namespace

std::int64_t SevenZipKeyDerivations() { return gDerivations.load(); }

struct T7zItemReader::TImpl {
  std::unique_ptr<TFolderDecoder> Decoder;
  std::uint64_t Size = 0, Left = 0;
  std::optional<std::uint32_t> Expected;
  std::uint32_t Crc = 0;
  bool Checked = false;
};

T7zItemReader::T7zItemReader(TStream& archive, const std::string& password, const T7zReadLimits& limits)
    : impl_(std::make_unique<TImpl>()) {
  archive.SetPosition(0);
  std::int64_t fileSizeSigned = archive.Size();
  if (fileSizeSigned < static_cast<std::int64_t>(kSignatureHeaderSize)) Fail("not an archive");
  const std::uint64_t fileSize = static_cast<std::uint64_t>(fileSizeSigned);
  std::uint8_t sig[kSignatureHeaderSize];
  archive.ReadBuffer(sig, sizeof sig);
  if (std::memcmp(sig, kSignature, sizeof kSignature) != 0) Fail("not an archive");
  if (sig[6] != 0) Fail("unsupported version");
  if (Crc32(sig + 12, 20) != GetUInt32(sig + 8)) Fail("the signature header is damaged");
  std::uint64_t nextOffset = GetUInt64(sig + 12);
  std::uint64_t nextSize = GetUInt64(sig + 20);
  std::uint32_t nextCrc = GetUInt32(sig + 28);
  const std::uint64_t room = fileSize - kSignatureHeaderSize;
  if (nextOffset > room || nextSize > room - nextOffset) Fail("unexpected end of archive");
  if (nextSize == 0) Fail("the archive has no item");
  if (nextSize > static_cast<std::uint64_t>(limits.MaxHeaderSize)) Fail("the header is too large");
  TBytes header(static_cast<std::size_t>(nextSize));
  archive.SetPosition(static_cast<std::int64_t>(kSignatureHeaderSize + nextOffset));
  archive.ReadBuffer(header.data(), static_cast<std::int64_t>(header.size()));
  if (Crc32(header.data(), header.size()) != nextCrc) Fail("the header is damaged");

  for (int nesting = 0;; ++nesting) {
    THeaderReader r(header.data(), header.size());
    std::uint8_t id = r.Byte();
    if (id == kHeader) break;
    if (id != kEncodedHeader || nesting >= kMaxHeaderNesting) Fail("the header is damaged");
    TStreamsInfo encoded = ReadStreamsInfo(r);
    header = DecodeHeaderFolder(archive, encoded, fileSize, password, limits);
  }

  THeaderReader r(header.data(), header.size());
  r.Byte();
  TStreamsInfo streams;
  bool haveStreams = false;
  std::uint64_t numFiles = 0;
  bool firstIsEmpty = false;
  for (;;) {
    std::uint64_t type = r.Number();
    if (type == kEnd) break;
    if (type == kArchiveProperties) {
      while (r.Number() != kEnd) r.SkipData();
    } else if (type == kMainStreamsInfo) {
      streams = ReadStreamsInfo(r);
      haveStreams = true;
    } else if (type == kFilesInfo) {
      numFiles = r.Count();
      for (;;) {
        std::uint64_t property = r.Number();
        if (property == kEnd) break;
        std::uint64_t size = r.Number();
        const std::uint8_t* data = r.Bytes(size);
        if (property == kEmptyStream && numFiles > 0) {
          THeaderReader bits(data, static_cast<std::size_t>(size));
          firstIsEmpty = bits.Bits(1)[0];
        }
      }
    } else {
      Fail("unsupported header part");
    }
  }
  if (numFiles == 0) Fail("the archive has no item");
  if (firstIsEmpty) {
    impl_->Checked = true;
    return;
  }
  if (!haveStreams || streams.Folders.empty() || streams.SubSizes[0].empty()) Fail("the header is damaged");

  if (limits.MaxItemSize >= 0 && streams.SubSizes[0][0] > static_cast<std::uint64_t>(limits.MaxItemSize))
    Fail("the item unpacks to " + std::to_string(streams.SubSizes[0][0]) + " bytes, more than the " +
         std::to_string(limits.MaxItemSize) + " allowed");
  const TFolder& folder = streams.Folders[0];
  std::uint64_t start = PackStart(streams, 0, fileSize);
  impl_->Decoder = std::make_unique<TFolderDecoder>(archive, start, streams.PackSizes[0], streams.PackCrcs[0], folder,
                                                    password, limits);
  impl_->Size = impl_->Left = streams.SubSizes[0][0];
  impl_->Expected = streams.SubCrcs[0][0];
}

T7zItemReader::~T7zItemReader() = default;

std::uint64_t T7zItemReader::Size() const { return impl_->Size; }

std::size_t T7zItemReader::Read(void* buffer, std::size_t n) {
  TImpl& d = *impl_;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, d.Left));
  if (n == 0) {
    if (!d.Checked) {
      if (d.Expected && *d.Expected != d.Crc) Fail("CRC error (wrong password or damaged archive)");
      d.Checked = true;
    }
    return 0;
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  d.Decoder->ReadExactly(bytes, n);
  d.Crc = Crc32(bytes, n, d.Crc);
  d.Left -= n;
  return n;
}

void Extract7zFirstItem(TStream& archive, const std::string& password, TStream& out, const T7zReadLimits& limits) {
  T7zItemReader item(archive, password, limits);
  TBytes buffer(kChunk);
  while (std::size_t n = item.Read(buffer.data(), buffer.size()))
    out.WriteBuffer(buffer.data(), static_cast<std::int64_t>(n));
}

// --- Writer -----------------------------------------------------------------

namespace {

class THeaderWriter {
 public:
  TBytes Bytes;
  void Byte(std::uint8_t b) { Bytes.push_back(b); }
  void Raw(const TBytes& b) { Bytes.insert(Bytes.end(), b.begin(), b.end()); }
  void UInt32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Number(std::uint64_t value) {
    std::uint8_t first = 0, mask = 0x80;
    int i = 0;
    for (; i < 8; ++i) {
      if (value < (std::uint64_t(1) << (7 * (i + 1)))) {
        first |= static_cast<std::uint8_t>(value >> (8 * i));
        break;
      }
      first |= mask;
      mask >>= 1;
    }
    Byte(first);
    for (; i > 0; --i) {
      Byte(static_cast<std::uint8_t>(value));
      value >>= 8;
    }
  }
  void Coder(const TBytes& id, const TBytes& props) {
    Byte(static_cast<std::uint8_t>(id.size() | 0x20));
    Raw(id);
    Number(props.size());
    Raw(props);
  }
};

// AES-256-CBC over whatever is written, zero-padded to a whole block at the end.
class TAesWriter {
 public:
  TAesWriter(TStream& out, const std::string& password) : out_(out), ctx_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
    std::array<std::uint8_t, 16> iv{};
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) Fail("no random source");
    Props = {0x40 | kCyclesPower, 0x0F};
    Props.insert(Props.end(), iv.begin(), iv.end());
    TKey key = DeriveKey(password, {}, kCyclesPower);
    if (!ctx_ || EVP_EncryptInit_ex(ctx_.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
      Fail("AES is not available");
    EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
  }
  void Write(const std::uint8_t* data, std::size_t n) {
    plainSize_ += n;
    pending_.insert(pending_.end(), data, data + n);
    std::size_t whole = pending_.size() / 16 * 16;
    if (whole >= kChunk) Flush(whole);
  }
  void Finish() {
    pending_.resize((pending_.size() + 15) / 16 * 16, 0);
    Flush(pending_.size());
  }
  std::uint64_t PlainSize() const { return plainSize_; }
  std::uint64_t PackedSize() const { return packedSize_; }
  TBytes Props;

 private:
  static constexpr std::uint8_t kCyclesPower = 19;
  void Flush(std::size_t n) {
    if (n == 0) return;
    TBytes cipher(n + 16);
    int len = 0;
    if (EVP_EncryptUpdate(ctx_.get(), cipher.data(), &len, pending_.data(), static_cast<int>(n)) != 1)
      Fail("AES failed");
    out_.WriteBuffer(cipher.data(), len);
    packedSize_ += static_cast<std::uint64_t>(len);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  TStream& out_;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
  TBytes pending_;
  std::uint64_t plainSize_ = 0, packedSize_ = 0;
};

void PutUInt32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutUInt64(std::uint8_t* p, std::uint64_t v) {
  PutUInt32(p, static_cast<std::uint32_t>(v));
  PutUInt32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

void Write7zArchive(TStream& input, TStream& out, const std::string& itemName, const std::string& password,
                    T7zMethod method) {
  out.SetPosition(0);
  out.SetSize(0);
  std::uint8_t sig[kSignatureHeaderSize] = {};
  out.WriteBuffer(sig, sizeof sig);

  // The item: LZMA or LZMA2, then AES.
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) Fail("LZMA is not available");
  options.ext_flags = 0;  // LZMA without an end marker, as archives store it
  lzma_filter filters[2] = {{method == T7zMethod::Lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1EXT, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_filter propsFilter = {method == T7zMethod::Lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, &options};
  std::uint32_t propsSize = 0;
  lzma_properties_size(&propsSize, &propsFilter);
  TBytes lzmaProps(propsSize);
  if (lzma_properties_encode(&propsFilter, lzmaProps.data()) != LZMA_OK) Fail("LZMA is not available");
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) Fail("LZMA is not available");
  std::unique_ptr<lzma_stream, decltype(&lzma_end)> strmGuard(&strm, lzma_end);

  TAesWriter data(out, password);
  TBytes in(kChunk), buf(kChunk);
  std::uint32_t crc = 0;
  std::uint64_t plainSize = 0;
  bool finished = false;
  while (!finished) {
    if (strm.avail_in == 0) {
      std::int64_t got = input.Read(in.data(), static_cast<std::int64_t>(in.size()));
      strm.next_in = in.data();
      strm.avail_in = static_cast<std::size_t>(std::max<std::int64_t>(got, 0));
      crc = Crc32(in.data(), strm.avail_in, crc);
      plainSize += strm.avail_in;
    }
    lzma_action action = strm.avail_in == 0 ? LZMA_FINISH : LZMA_RUN;
    strm.next_out = buf.data();
    strm.avail_out = buf.size();
    lzma_ret ret = lzma_code(&strm, action);
    if (ret != LZMA_OK && ret != LZMA_STREAM_END) Fail("LZMA failed");
    data.Write(buf.data(), buf.size() - strm.avail_out);
    finished = ret == LZMA_STREAM_END;
  }
  data.Finish();

  std::u16string wideName = Utf8ToWide(itemName);
  THeaderWriter h;
  h.Byte(kHeader);
  h.Byte(kMainStreamsInfo);
  h.Byte(kPackInfo);
  h.Number(0);
  h.Number(1);
  h.Byte(kSize);
  h.Number(data.PackedSize());
  h.Byte(kEnd);
  h.Byte(kUnpackInfo);
  h.Byte(kFolder);
  h.Number(1);
  h.Byte(0);
  h.Number(2);
  h.Coder(method == T7zMethod::Lzma2 ? kMethodLZMA2 : kMethodLZMA, lzmaProps);
  h.Coder(kMethodAES, data.Props);
  h.Number(0);  // the compressor's input comes from
  h.Number(1);  // the decryptor's output
  h.Byte(kCodersUnpackSize);
  h.Number(plainSize);
  h.Number(data.PlainSize());
  h.Byte(kEnd);
  h.Byte(kSubStreamsInfo);
  h.Byte(kCRC);
  h.Byte(1);
  h.UInt32(crc);
  h.Byte(kEnd);
  h.Byte(kEnd);
  h.Byte(kFilesInfo);
  h.Number(1);
  h.Byte(kName);
  h.Number(1 + (wideName.size() + 1) * 2);
  h.Byte(0);
  for (char16_t c : wideName) {
    h.Byte(static_cast<std::uint8_t>(c));
    h.Byte(static_cast<std::uint8_t>(c >> 8));
  }
  h.Byte(0);
  h.Byte(0);
  h.Byte(kEnd);
  h.Byte(kEnd);

  // The header itself, encrypted, followed by the record that describes it.
  TAesWriter headerAes(out, password);
  headerAes.Write(h.Bytes.data(), h.Bytes.size());
  headerAes.Finish();
  THeaderWriter e;
  e.Byte(kEncodedHeader);
  e.Byte(kPackInfo);
  e.Number(data.PackedSize());
  e.Number(1);
  e.Byte(kSize);
  e.Number(headerAes.PackedSize());
  e.Byte(kEnd);
  e.Byte(kUnpackInfo);
  e.Byte(kFolder);
  e.Number(1);
  e.Byte(0);
  e.Number(1);
  e.Coder(kMethodAES, headerAes.Props);
  e.Byte(kCodersUnpackSize);
  e.Number(h.Bytes.size());
  e.Byte(kCRC);
  e.Byte(1);
  e.UInt32(Crc32(h.Bytes.data(), h.Bytes.size()));
  e.Byte(kEnd);
  e.Byte(kEnd);
  out.WriteBuffer(e.Bytes.data(), static_cast<std::int64_t>(e.Bytes.size()));

  std::memcpy(sig, kSignature, sizeof kSignature);
  sig[6] = 0;
  sig[7] = 4;
  PutUInt64(sig + 12, data.PackedSize() + headerAes.PackedSize());
  PutUInt64(sig + 20, e.Bytes.size());
  PutUInt32(sig + 28, Crc32(e.Bytes.data(), e.Bytes.size()));
  PutUInt32(sig + 8, Crc32(sig + 12, 20));
  out.SetPosition(0);
  out.WriteBuffer(sig, sizeof sig);
  out.Seek(0, soEnd);
}

}  // namespace vq
