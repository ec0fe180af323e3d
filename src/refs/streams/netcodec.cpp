#include "refs/streams/netcodec.h"

#include "core/text/charsets.h"
#include "core/text/utf8.h"
#include "refs/streams/netformat.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The code page an 8-bit text in charset is read in; 0 for a charset the
// platform does not know.
int ReadingCodePage(int charset) {
  try {
    const int64_t cp = CharsetToCodePage(charset);
    return cp == 0 ? SystemCodePage() : static_cast<int>(cp);
  } catch (const ECharsetError&) {
    return 0;
  }
}

std::string_view NameOf(const TPropInfo* prop) { return prop != nullptr ? std::string_view(prop->Name) : ""; }

}  // namespace

std::optional<std::string> NetEightBitForm(std::string_view propName, const std::string& utf8) {
  // National tables and the Vietnamese single-byte form are no code page a
  // reader shares.
  if (ConverterModeOfProperty(propName) != 0) return std::nullopt;
  const int charset = CharsetOfProperty(propName);
  // A program synchronised with the server reads the bytes in the data
  // language's charset, the others (the server among them) in the system's:
  // the bytes go only where the two are one code page.
  const TDataLanguageSettings& settings = DataLanguageSettings();
  const int dataCharset = IsAltLanguageProperty(propName) ? settings.AltCharset : settings.MainCharset;
  const int system = SystemCodePage();
  if (ReadingCodePage(charset) != system || ReadingCodePage(dataCharset) != system) return std::nullopt;
  const std::u16string wide = StrictUtf8ToWide(utf8);
  if (wide.empty()) return std::nullopt;
  std::string bytes = WideToCharsetStr(charset, 0, wide);
  // The set cannot hold it, or a reader would take the bytes for UTF-8.
  if (CharsetStrToWide(charset, 0, bytes) != wide || IsValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::string NetEightBitText(std::string_view propName, const std::string& bytes) {
  if (HasUtf8BOM(bytes)) return bytes.substr(3);
  if (IsAsciiText(bytes) || IsValidUtf8(bytes)) return bytes;
  const int charset = CharsetOfProperty(propName);
  if (ReadingCodePage(charset) == 0) return bytes;
  return WideToStoredUtf8(CharsetStrToWide(charset, ConverterModeOfProperty(propName), bytes));
}

bool NetEightBitPossible() {
  const int system = SystemCodePage();
  for (std::string_view name : {std::string_view("Name"), std::string_view("AltName")})
    if (ConverterModeOfProperty(name) == 0 && ReadingCodePage(CharsetOfProperty(name)) == system) {
      const TDataLanguageSettings& settings = DataLanguageSettings();
      if (ReadingCodePage(name == "Name" ? settings.MainCharset : settings.AltCharset) == system) return true;
    }
  return false;
}

TNetTextCodec DataLanguageTextCodec() {
  TNetTextCodec codec;
  codec.AsciiUnchanged = true;
  codec.MayChangeText = &NetEightBitPossible;
  codec.ToStream = [](const TObject*, const TPropInfo* prop, const std::string& utf8) -> std::string {
    if (IsAsciiText(utf8)) return utf8;
    if (std::optional<std::string> bytes = NetEightBitForm(NameOf(prop), utf8)) return *std::move(bytes);
    return kUtf8Bom + utf8;
  };
  codec.FromStream = [](const TObject*, const TPropInfo* prop, const std::string& bytes) {
    return NetEightBitText(NameOf(prop), bytes);
  };
  return codec;
}

void InstallDataLanguageTextCodec() { SetNetTextCodec(DataLanguageTextCodec()); }

}  // namespace vq
