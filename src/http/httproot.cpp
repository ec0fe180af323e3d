#include "http/httproot.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const std::map<std::string, std::string>& MimeTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    std::ifstream in("/etc/mime.types");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string type, ext;
      words >> type;
      while (words >> ext) t.emplace(Lower(ext), type);
    }
    // The built-in map wins: the pages must come out as text/html whatever the system says.
    for (const auto& [ext, type] :
         std::initializer_list<std::pair<const char*, const char*>>{{"htm", "text/html"},
                                                                    {"html", "text/html"},
                                                                    {"css", "text/css"},
                                                                    {"js", "application/javascript"},
                                                                    {"gif", "image/gif"},
                                                                    {"jpg", "image/jpeg"},
                                                                    {"jpeg", "image/jpeg"},
                                                                    {"png", "image/png"},
                                                                    {"ico", "image/x-icon"},
                                                                    {"xml", "text/xml"},
                                                                    {"txt", "text/plain"},
                                                                    {"json", "application/json"},
                                                                    {"svg", "image/svg+xml"}})
      t[ext] = type;
    return t;
  }();
  return table;
}

}  // namespace

std::string MimeTypeOfPath(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  const auto& table = MimeTable();
  const auto it = table.find(Lower(path.substr(dot + 1)));
  return it == table.end() ? "application/octet-stream" : it->second;
}

namespace {

// The served part of the embedded table by path ("/WEBGUI/INDEX.HTM" for
// "HTTP-ROOT/WEBGUI/INDEX.HTM"), found ignoring case without a copy of the
// path being made.
struct TUpperHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    std::size_t h = 14695981039346656037ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(AsciiUpper(c))) * 1099511628211ull;
    return h;
  }
};

struct TUpperEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
  }
};

using TServedIndex = std::unordered_map<std::string_view, std::size_t, TUpperHash, TUpperEqual>;

const TServedIndex& ServedIndex() {
  static const TServedIndex index = [] {
    static constexpr std::string_view kPrefix = "HTTP-ROOT";
    TServedIndex made;
    std::size_t count = 0;
    const TEmbeddedResource* table = EmbeddedResources(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view name = table[i].Name;
      if (name.substr(0, kPrefix.size()) == kPrefix) made.emplace(name.substr(kPrefix.size()), i);
    }
    return made;
  }();
  return index;
}

}  // namespace

struct THTTPHttpRoot::Impl {
  // One embedded file as served: read on its first request, compressed on its first that accepts gzip.
  struct TSlot {
    std::once_flag read;
    std::shared_ptr<const std::string> bytes;
    std::string type;
    bool page = false;  // text/html: its macros are filled per answer, so it is compressed per answer too
    std::once_flag zipped;
    std::shared_ptr<const std::string> gzip;
  };

  bool useTestFileList = false;
  std::unique_ptr<TSlot[]> slots;
  std::atomic<int> reads{0};

  Impl() {
    std::size_t count = 0;
    EmbeddedResources(count);
    slots = std::make_unique<TSlot[]>(count);
  }

  TSlot* Resource(std::string_view document) {
    const TServedIndex& index = ServedIndex();
    const auto it = index.find(document);
    if (it == index.end()) return nullptr;
    std::size_t count = 0;
    const TEmbeddedResource* found = EmbeddedResources(count) + it->second;
    TSlot& slot = slots[it->second];
    std::call_once(slot.read, [&] {
      slot.bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(found->Data), found->Size);
      slot.type = MimeTypeOfPath(found->Name);
      slot.page = slot.type == "text/html";
      ++reads;
    });
    return &slot;
  }

  static const std::shared_ptr<const std::string>& Zipped(TSlot& slot) {
    std::call_once(slot.zipped, [&] { slot.gzip = std::make_shared<const std::string>(GzipCompress(*slot.bytes)); });
    return slot.gzip;
  }

  bool TestFile(const std::string& document, std::string& content) const {
    std::ifstream list("httpTestFileList.txt");
    if (!list) return false;
    std::string line;
    while (std::getline(list, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq == std::string::npos || strcasecmp(line.substr(0, eq).c_str(), document.c_str()) != 0) continue;
      std::ifstream file(line.substr(eq + 1), std::ios::binary);
      if (!file) throw Exception("A file of the test file list cannot be opened");
      std::ostringstream out;
      out << file.rdbuf();
      content = out.str();
      return true;
    }
    return false;
  }
};

THTTPHttpRoot::THTTPHttpRoot(bool useTestFileList) : impl_(std::make_unique<Impl>()) {
  impl_->useTestFileList = useTestFileList;
}

THTTPHttpRoot::~THTTPHttpRoot() = default;

int THTTPHttpRoot::ResourceReads() const { return impl_->reads; }

bool THTTPHttpRoot::HandleRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (Impl::TSlot* slot = impl_->Resource(request.Document)) {
    response.ContentType = slot->type;
    if (!slot->page && AcceptsGzip(request.Header("Accept-Encoding"))) {
      response.ContentEncoding = "gzip";
      response.SetSharedContent(Impl::Zipped(*slot));
    } else {
      response.SetSharedContent(slot->bytes);
    }
    return true;
  }
  std::string file;
  if (!impl_->useTestFileList || !impl_->TestFile(request.Document, file)) return false;
  response.SetContentStream(std::move(file));
  response.ContentType = MimeTypeOfPath(request.Document);
  return true;
}

}  // namespace vq
