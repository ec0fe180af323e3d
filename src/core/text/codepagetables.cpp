#include "core/text/codepagetables.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/text/utf8.h"

namespace vq {

namespace {

std::unique_ptr<SingleByteTable> Build(int codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw ECharsetError("Code page " + std::to_string(codePage) + " is not supported");
  auto t = std::make_unique<SingleByteTable>();
  t->CodePage = codePage;
  t->FromWide.assign(65536, -1);
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* src = &in;
    size_t left = 1;
    char* dst = out;
    size_t room = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &src, &left, &dst, &room);
    // Code page 1258 holds a base letter back until it sees whether a tone mark follows.
    if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &room);
    char16_t unit = static_cast<char16_t>(b);
    if (r != static_cast<size_t>(-1) && dst - out == 2)
      unit = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
    t->ToWide[b] = unit;
  }
  iconv_close(cd);
  for (int b = 255; b >= 0; --b) t->FromWide[t->ToWide[b]] = static_cast<int16_t>(b);
  return t;
}

}  // namespace

const SingleByteTable* SingleByteCodePage(int codePage) {
  if (codePage == 0) codePage = SystemCodePage();
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 65001:
      return nullptr;
    default:
      break;
  }
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard lock(mutex);
  auto& slot = tables[codePage];
  if (!slot) slot = Build(codePage);
  return slot.get();
}

}  // namespace vq
