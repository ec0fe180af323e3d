// A small editor plug-in for the manager's tests. Its variants (compile
// definitions) leave out exports or answer differently; every variant keeps
// what it was handed so the test can read it back.
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::u16string context, info, lastForm;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// "Кофе ☕" in UTF-8 and as UTF-16 code units.
[[maybe_unused]] const char kCaptionU8[] = "\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5 \xE2\x98\x95";
[[maybe_unused]] const char16_t kCaptionU16[] = u"\u041a\u043e\u0444\u0435 \u2615";

[[maybe_unused]] std::string Menu(const std::string& caption) {
#ifdef TP_BAD_MENU
  return "<MENU/>";
#else
  return "<EXTMENU><MITEMS>"
         "<MITEM user_name=\"" +
         caption +
         "\" fid=\"{11111111-2222-3333-4444-555555555555}\" "
         "form_icon=\"aGVs bG8=\" menu_icon=\"\">"
         "<ITEMTYPE typeguid=\"{A0000000-0000-0000-0000-000000000001}\"/>"
         "<ITEMTYPE typeguid=\"{A0000000-0000-0000-0000-000000000002}\"/></MITEM>"
         "<MITEM user_name=\"broken\" fid=\"{0}\" form_icon=\"*not base64*\"/>"
         "</MITEMS></EXTMENU>";
#endif
}

template <class Ch>
int32_t Give(const std::basic_string<Ch>& text, int32_t* size, Ch* buffer) {
  if (!buffer) {
    *size = int32_t(text.size());
    return 1;
  }
  if (*size < int32_t(text.size())) return 5;
  std::memcpy(buffer, text.data(), text.size() * sizeof(Ch));
  return 0;
}

}  // namespace

extern "C" {

int32_t vq7EditorPluginConfig(const char16_t* xml) {
  context = xml;
  return 0;
}

int32_t vq7EditorPluginConfInfo(const char16_t* xml) {
  info = xml;
  return 0;
}

int32_t vq7EditorPluginMenuList(int32_t* size, char16_t* buffer) {
#ifdef TP_NO_MENU
  (void)size;
  (void)buffer;
  return 0;
#elif defined(TP_MENU_FAILS)
  (void)size;
  (void)buffer;
  return 9;
#else
  const std::string menu = Menu("@");
  std::u16string wide;
  for (char c : menu) {
    if (c == '@')
      wide += kCaptionU16;
    else
      wide += char16_t(c);
  }
  return Give(wide, size, buffer);
#endif
}

#ifdef TP_U8
int32_t vq7EditorPluginMenuListU8(int32_t* size, char* buffer) { return Give(Menu(kCaptionU8), size, buffer); }
#endif

#ifndef TP_NO_OPENFORM
int32_t vq7EditorPluginOpenForm(uintptr_t* window, const char16_t* xml) {
  lastForm = xml;
  if (lastForm.find(u"{11111111-2222-3333-4444-555555555555}") == std::u16string::npos) return 7;
  *window = 4242;
  return 0;
}
#endif

int32_t vq7EditorPluginErrorTxt(int32_t* size, char16_t* buffer, int32_t code) {
#ifdef TP_ERRTXT_NA
  (void)size;
  (void)buffer;
  (void)code;
  return 0;
#else
  return Give(std::u16string(u"code ") + char16_t(u'0' + code % 10) + u" from the test plug-in", size, buffer);
#endif
}

// For the test: 0 the user context, 1 the HTTP interface, 2 the last open-form text (UTF-8).
const char* testPluginReceived(int which) {
  static std::string out;
  out = Narrow(which == 0 ? context : which == 1 ? info : lastForm);
  return out.c_str();
}
}
