#include "http/pluginsmgr.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>

#include "core/system/errors.h"
#include "rtl/format.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

using TConfig = int32_t (*)(const char16_t* xml);
using TMenuList = int32_t (*)(int32_t* size, char16_t* buffer);
using TMenuListU8 = int32_t (*)(int32_t* size, char* buffer);
using TOpenForm = int32_t (*)(uintptr_t* window, const char16_t* xml);
using TErrorTxt = int32_t (*)(int32_t* size, char16_t* buffer, int32_t code);

// A plug-in asking for more than this is refused rather than trusted.
constexpr int32_t kMaxPluginText = 16 * 1024 * 1024;

// The two-call buffer protocol: 0 nothing to return, 1 a second call with a
// buffer of the size the first one set, which must answer 0. Another result
// of either call is returned as it is with what the buffer held.
template <class Ch, class Call>
int32_t ReadPluginText(Call call, std::basic_string<Ch>& text, bool& secondCall) {
  text.clear();
  secondCall = false;
  int32_t size = 0;
  const int32_t first = call(&size, nullptr);
  if (first != 1) return first;
  if (size < 0 || size > kMaxPluginText)
    throw EVQ7EditorPluginException(Format("Plugin asked for a buffer of %d characters", {size}));
  secondCall = true;
  std::basic_string<Ch> buffer(static_cast<size_t>(size) + 1, Ch(0));
  int32_t given = size;
  const int32_t second = call(&given, buffer.data());
  buffer.resize(std::char_traits<Ch>::length(buffer.c_str()));
  text = std::move(buffer);
  return second;
}

std::string DecodeBase64(std::string_view text) {
  static const std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '=') break;
    const size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) throw EConvertError("Invalid base64 text");
    bits = (bits << 6) | static_cast<uint32_t>(digit);
    if (++count == 4) {
      out += char(bits >> 16);
      out += char(bits >> 8);
      out += char(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) out += char(bits >> 4);
  if (count == 3) {
    out += char(bits >> 10);
    out += char(bits >> 2);
  }
  if (count == 1) throw EConvertError("Invalid base64 text");
  return out;
}

std::string XmlText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

class TVQ7EditorPluginInfo {
 public:
  std::string Path;
  void* Module = nullptr;
  TConfig Config = nullptr;
  TConfig ConfInfo = nullptr;
  TMenuList MenuList = nullptr;
  TMenuListU8 MenuListU8 = nullptr;
  TOpenForm OpenForm = nullptr;
  TErrorTxt ErrorTxt = nullptr;
  TVQ7PluginMenuInfoList Menu;
  std::vector<std::string> ApiMenuItems;

  std::string FileName() const { return fs::path(Path).filename().string(); }

  bool Owns(const std::string& formGUID) const {
    for (const std::string& g : ApiMenuItems)
      if (SameText(g, formGUID)) return true;
    for (const TVQ7PluginMenuInfoItem& m : Menu)
      if (SameText(m.pluginFormGUIDCode, formGUID)) return true;
    return false;
  }

  // "Plugin error (code: %d): %s" with the plug-in's own text for code.
  [[noreturn]] void RaiseError(int32_t code) const {
    std::u16string raw;
    bool second = false;
    const int32_t r = ReadPluginText<char16_t>(
        [this, code](int32_t* size, char16_t* buffer) { return ErrorTxt(size, buffer, code); }, raw, second);
    std::string text;
    if (!second && r == 0)
      text = "N/A";
    else if (!second)
      text = Format("EditorPluginErrorTxt returned with code %d, no further call will be performed", {r});
    else if (r != 0)
      text = Format("EditorPluginErrorTxt returned with code %d, raw message: %s", {r, WideToUtf8(raw)});
    else
      text = WideToUtf8(raw);
    throw EVQ7EditorPluginException(Format("Plugin error (code: %d): %s", {code, text}));
  }

  void ReadMenu() {
    std::string utf8;
    bool second = false;
    int32_t r;
    if (MenuListU8) {
      r = ReadPluginText<char>(MenuListU8, utf8, second);
    } else {
      std::u16string wide;
      r = ReadPluginText<char16_t>(MenuList, wide, second);
      utf8 = WideToUtf8(wide);
    }
    if (r != 0) RaiseError(r);
    if (second) Menu = ParsePluginMenu(utf8, Path);
  }
};

std::string PluginUserContextXML(const TVQ7PluginContextUser& user) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("VQCONTEXT");
  root.append_attribute("version") = "1.0";
  root.append_child("VQCONTEXT");
  pugi::xml_node u = root.append_child("USER");
  u.append_attribute("user_id") = user.UserId;
  u.append_attribute("user_name") = user.UserName.c_str();
  u.append_attribute("user_guid") = user.UserGUID.c_str();
  u.append_attribute("hash_pass") = user.PasswordHash.c_str();
  u.append_attribute("role_guid") = user.RoleGUID.c_str();
  u.append_attribute("use_alt_lang") = user.UseAltLang ? "1" : "0";
  return XmlText(doc);
}

std::string PluginHTTPInterfaceXML(int32_t port, const std::string& dllFileName, const std::string& password) {
  // The name and password are attribute values: escape them as such.
  auto attr = [](const std::string& value) {
    pugi::xml_document d;
    d.append_child("a").append_attribute("v") = value.c_str();
    const std::string text = XmlText(d);  // <a v="..."/>
    return text.substr(6, text.size() - 6 - 3);
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VQ7PLUGININFO>\r\n" +
         Format("<HTTPINTERFACE httphost=\"%s\" httpport=\"%d\" username=\"%s\" password=\"%s\" httppath=\"%s\"/>",
                {"127.0.0.1", port, attr(dllFileName), attr(password), "/vq7api/v1/"}) +
         "\r\n</VQ7PLUGININFO>";
}

std::string PluginOpenFormXML(const std::string& formGUID,
                              const std::vector<std::pair<std::string, std::string>>& typeAndItemGUIDs) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("OPENFORM");
  root.append_attribute("version") = "1.0";
  root.append_attribute("openformguid") = formGUID.c_str();
  root.append_attribute("fromformguid") = "fromFormGUID";
  if (!typeAndItemGUIDs.empty()) {
    pugi::xml_node list = root.append_child("ITEMSLIST");
    for (const auto& [type, item] : typeAndItemGUIDs) {
      pugi::xml_node e = list.find_child_by_attribute("ITEM", "itemtype", type.c_str());
      if (!e) {
        e = list.append_child("ITEM");
        e.append_attribute("itemtype") = type.c_str();
        e.append_attribute("itemguid");
      }
      e.attribute("itemguid") = item.c_str();
    }
  }
  return XmlText(doc);
}

TVQ7PluginMenuInfoList ParsePluginMenu(const std::string& utf8, const std::string& dllPath) {
  pugi::xml_document doc;
  doc.load_string(utf8.c_str());
  pugi::xml_node root = doc.child("EXTMENU");
  if (!root) AssertFailed("no node EXTMENU", __FILE__, __LINE__);
  TVQ7PluginMenuInfoList menu;
  for (pugi::xml_node m : root.child("MITEMS").children("MITEM")) {
    try {
      TVQ7PluginMenuInfoItem item;
      item.menuItemDisplayTxt = Utf8ToWide(m.attribute("user_name").value());
      item.pluginFormGUIDCode = m.attribute("fid").value();
      item.menuParentsGUIItem = item.pluginFormGUIDCode;
      item.pluginsDLLFileName = dllPath;
      item.pluginFormIconData = DecodeBase64(m.attribute("form_icon").value());
      item.pluginMenuIconData = DecodeBase64(m.attribute("menu_icon").value());
      for (pugi::xml_node t : m.children("ITEMTYPE")) item.ItemTypes.push_back(t.attribute("typeguid").value());
      menu.push_back(std::move(item));
    } catch (const Exception&) {
      // An entry that does not convert is left out; the others stand.
    }
  }
  return menu;
}

std::string NewPasswordGUID() {
  TGUID guid;
  uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    AssertFailed("TVQ7EditorPluginsManager.setXMLHTTPUserNamePassword: uable to generate GUID (Password)", __FILE__,
                 __LINE__);
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  guid.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  guid.D2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.D3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::copy(bytes + 8, bytes + 16, guid.D4);
  return GUIDToString(guid);
}

TVQ7EditorPluginsManager::TVQ7EditorPluginsManager(const std::string& staticPassword)
    : password_(staticPassword.empty() ? NewPasswordGUID() : staticPassword) {}

TVQ7EditorPluginsManager::~TVQ7EditorPluginsManager() = default;  // libraries stay loaded

void TVQ7EditorPluginsManager::LoadFromFolder(const std::string& folder, const TVQ7PluginContextUser& user,
                                              int32_t port) {
  port_ = port;
  std::error_code ec;
  const fs::path root = fs::canonical(fs::absolute(folder, ec), ec);
  if (ec || !fs::is_directory(root, ec)) return;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
    if (!e.is_regular_file(ec) || e.path().extension() != ".so") continue;
    // A link leading out of the folder is not a plug-in of this folder.
    const fs::path real = fs::canonical(e.path(), ec);
    if (ec || real.parent_path() != root) continue;
    files.push_back(real);
  }
  std::sort(files.begin(), files.end());
  const std::u16string context = Utf8ToWide(PluginUserContextXML(user));
  for (const fs::path& file : files) {
    auto plugin = std::make_unique<TVQ7EditorPluginInfo>();
    plugin->Path = file.string();
    try {
      plugin->Module = dlopen(plugin->Path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!plugin->Module) AssertFailed(Format("Cannot load %s: %s", {plugin->Path, dlerror()}), __FILE__, __LINE__);
      auto sym = [&](const char* name, bool required) {
        void* p = dlsym(plugin->Module, name);
        if (!p && required) AssertFailed(Format("%s does not export %s", {plugin->Path, name}), __FILE__, __LINE__);
        return p;
      };
      plugin->Config = reinterpret_cast<TConfig>(sym("vq7EditorPluginConfig", true));
      plugin->ConfInfo = reinterpret_cast<TConfig>(sym("vq7EditorPluginConfInfo", false));
      plugin->MenuList = reinterpret_cast<TMenuList>(sym("vq7EditorPluginMenuList", true));
      plugin->MenuListU8 = reinterpret_cast<TMenuListU8>(sym("vq7EditorPluginMenuListU8", false));
      plugin->OpenForm = reinterpret_cast<TOpenForm>(sym("vq7EditorPluginOpenForm", true));
      plugin->ErrorTxt = reinterpret_cast<TErrorTxt>(sym("vq7EditorPluginErrorTxt", true));
      plugin->Config(context.c_str());
      if (plugin->ConfInfo)
        plugin->ConfInfo(Utf8ToWide(PluginHTTPInterfaceXML(port_, plugin->FileName(), password_)).c_str());
      plugin->ReadMenu();
      plugins_.push_back(std::move(plugin));
    } catch (const Exception& e) {
      // Skipped; the texts handed over hold secrets and are not part of the message.
      WriteToLog(0, "Editor plug-in " + file.string() + " skipped: " + e.Message());
    }
  }
}

TVQ7PluginMenuInfoList TVQ7EditorPluginsManager::GetMenuInfo() const {
  TVQ7PluginMenuInfoList all;
  for (const auto& p : plugins_) all.insert(all.end(), p->Menu.begin(), p->Menu.end());
  return all;
}

uintptr_t TVQ7EditorPluginsManager::OpenForm(const std::string& formGUID, const std::string& openFormXML) {
  for (const auto& p : plugins_) {
    if (!p->Owns(formGUID)) continue;
    uintptr_t window = 0;
    if (const int32_t r = p->OpenForm(&window, Utf8ToWide(openFormXML).c_str()); r != 0) p->RaiseError(r);
    return window;
  }
  throw EVQ7EditorPluginException(Format("No plugin with this formID: %s", {formGUID}));
}

void TVQ7EditorPluginsManager::SetPluginMenuItems(const std::string& dllFileName,
                                                  const std::vector<std::string>& formGUIDs) {
  for (const auto& p : plugins_)
    if (SameText(p->FileName(), dllFileName)) p->ApiMenuItems = formGUIDs;
}

bool TVQ7EditorPluginsManager::CheckCredentials(const std::string& user, const std::string& password) const {
  bool known = false;
  for (const auto& p : plugins_) known |= SameText(p->FileName(), user);
  const bool sameLength = password.size() == password_.size();
  // Compare in any case so the time tells nothing about the password.
  const std::string& probe = sameLength ? password : password_;
  const bool match = CRYPTO_memcmp(probe.data(), password_.data(), password_.size()) == 0;
  return known && sameLength && match;
}

std::vector<std::string> TVQ7EditorPluginsManager::LoadedFileNames() const {
  std::vector<std::string> names;
  for (const auto& p : plugins_) names.push_back(p->FileName());
  return names;
}

namespace {
std::unique_ptr<TVQ7EditorPluginsManager>& ManagerSlot() {
  static std::unique_ptr<TVQ7EditorPluginsManager> manager;
  return manager;
}
}  // namespace

TVQ7EditorPluginsManager* EditorPluginsManager() { return ManagerSlot().get(); }

TVQ7PluginMenuInfoList LoadPlugins(const std::string& folder, const TVQ7PluginContextUser& user,
                                   const std::string& staticPassword, const std::function<int32_t()>& startServer) {
  if (ManagerSlot()) return {};
  ManagerSlot() = std::make_unique<TVQ7EditorPluginsManager>(staticPassword);
  ManagerSlot()->LoadFromFolder(folder, user, startServer ? startServer() : 0);
  return ManagerSlot()->GetMenuInfo();
}

}  // namespace vq
