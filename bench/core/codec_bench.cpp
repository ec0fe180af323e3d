// LZW packing and unpacking beside zlib at level 1 on the same data, and the
// conversion of 10 MB of 8-bit text in a code page beside iconv alone. Each
// reports MB/s of the uncompressed (or 8-bit) side.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <zlib.h>

#include <random>
#include <string>

#include "core/data/lzw.h"
#include "core/text/charsets.h"

namespace {

// Data like what the format carries: form and layout text with pictures'
// repetitive byte runs and some noise.
const std::string& Sample() {
  static const std::string data = [] {
    std::string s;
    std::mt19937 gen(1);
    while (s.size() < (4u << 20)) {
      s += "object Button" + std::to_string(gen() % 500) + ": TButton\r\n  Left = " + std::to_string(gen() % 800) +
           "\r\n  Caption = 'Orders and receipts'\r\nend\r\n";
      s.append(64 + gen() % 64, static_cast<char>(gen() % 4));
      for (int i = 0; i < 32; ++i) s += static_cast<char>(gen());
    }
    return s;
  }();
  return data;
}

void BM_LZWPack(benchmark::State& state) {
  const std::string& data = Sample();
  std::string out;
  for (auto _ : state) {
    vq::LZWCompressBytes(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(out.size()) / double(data.size());
}

void BM_LZWUnpack(benchmark::State& state) {
  const std::string& data = Sample();
  std::string packed, out;
  vq::LZWCompressBytes(data, packed);
  for (auto _ : state) {
    vq::LZWDecompressBytes(packed, out, int64_t(data.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_ZlibLevel1Pack(benchmark::State& state) {
  const std::string& data = Sample();
  std::string out(compressBound(data.size()), '\0');
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(size) / double(data.size());
}

void BM_ZlibLevel1Unpack(benchmark::State& state) {
  const std::string& data = Sample();
  std::string packed(compressBound(data.size()), '\0');
  uLongf size = packed.size();
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
            1);
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    uLongf outSize = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize, reinterpret_cast<const Bytef*>(packed.data()), size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// 10 MB of Cyrillic text in code page 1251.
const std::string& Cyrillic() {
  static const std::string text = [] {
    std::string s;
    const std::string word = "\xCF\xEE\xE7\xE8\xF6\xE8\xFF \xEC\xE5\xED\xFE 42, ";  // "Позиция меню 42, "
    while (s.size() < 10'000'000) s += word;
    s.resize(10'000'000);
    return s;
  }();
  return text;
}

void BM_CodePageToWide(benchmark::State& state) {
  const std::string& s = Cyrillic();
  for (auto _ : state) {
    std::u16string w = vq::CharsetStrToWide(204, vq::kModeCodePage, s);
    benchmark::DoNotOptimize(w.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_IconvCp1251ToUtf16(benchmark::State& state) {
  const std::string& s = Cyrillic();
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  std::string out(s.size() * 2, '\0');
  for (auto _ : state) {
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* dst = out.data();
    size_t room = out.size();
    iconv(cd, &in, &inLeft, &dst, &room);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_WideToCodePage(benchmark::State& state) {
  const std::u16string w = vq::CharsetStrToWide(204, vq::kModeCodePage, Cyrillic());
  for (auto _ : state) {
    std::string s = vq::WideToCharsetStr(204, vq::kModeCodePage, w);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size()));
}

void BM_IconvUtf16ToCp1251(benchmark::State& state) {
  const std::u16string w = vq::CharsetStrToWide(204, vq::kModeCodePage, Cyrillic());
  iconv_t cd = iconv_open("CP1251", "UTF-16LE");
  std::string out(w.size(), '\0');
  for (auto _ : state) {
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(w.data()));
    size_t inLeft = w.size() * 2;
    char* dst = out.data();
    size_t room = out.size();
    iconv(cd, &in, &inLeft, &dst, &room);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size()));
}

}  // namespace

BENCHMARK(BM_LZWPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZWUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1Unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodePageToWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvCp1251ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideToCodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf16ToCp1251)->Unit(benchmark::kMillisecond);
