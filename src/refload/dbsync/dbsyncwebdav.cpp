#include "refload/dbsync/dbsyncwebdav.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/system/errors.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncnames.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

std::mutex hostAddressesLock;
std::vector<std::string> hostAddresses;

void LogWebDAV(const std::string& text) { ProcessErrorMsg(21, text); }

void EnsureCurlGlobal() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

std::string GroupName(std::int64_t version) {
  return TJournalDirectoryTools::JournalSubfolderName(version < 0 ? 0 : version);
}

std::string VersionName(std::int64_t version) { return Format("%.19d.dat", {version}); }

// What one request hands back beside its body.
struct TWebDAVAnswer {
  long Code = 0;
  std::int64_t ContentLength = -1;
  std::string ETag;
  std::string LastModified;
  // The body of an error answer, for messages.
  std::string ErrorText;
};

// Where the body of a request goes. A ranged request answered whole (the
// file changed, so If-Range did not hold) restarts the stream at 0.
struct TWebDAVSink {
  TStream* Stream = nullptr;
  bool Ranged = false;
  CURL* Handle = nullptr;
  bool Checked = false;
  bool Error = false;
  bool Restarted = false;
  TWebDAVAnswer* Answer = nullptr;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TWebDAVSink*>(user);
  const std::size_t bytes = size * count;
  if (!sink->Checked) {
    sink->Checked = true;
    long code = 0;
    curl_easy_getinfo(sink->Handle, CURLINFO_RESPONSE_CODE, &code);
    sink->Error = code >= 300;
    if (!sink->Error && sink->Ranged && code == 200 && sink->Stream != nullptr) {
      sink->Stream->SetSize(0);
      sink->Stream->SetPosition(0);
      sink->Restarted = true;
    }
  }
  if (sink->Error) {
    if (sink->Answer->ErrorText.size() < 4096) sink->Answer->ErrorText.append(data, std::min<std::size_t>(bytes, 4096));
    return bytes;
  }
  if (sink->Stream == nullptr) return bytes;
  try {
    sink->Stream->WriteBuffer(data, static_cast<std::int64_t>(bytes));
  } catch (...) {
    return 0;  // ends the transfer with a write error
  }
  return bytes;
}

std::string_view TrimHeader(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
  return v;
}

bool HeaderIs(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* answer = static_cast<TWebDAVAnswer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a redirect or an authentication round).
    answer->ETag.clear();
    answer->LastModified.clear();
  } else if (HeaderIs(line, "ETag")) {
    answer->ETag = TrimHeader(line.substr(5));
  } else if (HeaderIs(line, "Last-Modified")) {
    answer->LastModified = TrimHeader(line.substr(14));
  }
  return size * count;
}

// Non-zero aborts the transfer.
int KeepTransferAlive(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& keepAlive = *static_cast<const std::function<bool()>*>(user);
  return keepAlive() ? 0 : 1;
}

int SetSocketTimeouts(void* user, curl_socket_t socket, curlsocktype) {
  const long ms = *static_cast<const long*>(user);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return CURL_SOCKOPT_OK;
}

VQ_DECLARE_EXCEPTION(EWebDAVHTTPError, EWebDAVClientException);

// One HTTP connection (a curl easy handle, which keeps the connection alive
// between requests) set up as every request of the client needs it.
class TWebDAVConnection {
 public:
  TWebDAVConnection(const std::string& login, const TWebDAVClientOptions& options)
      : options_(options), timeoutMs_(options.TimeoutMs) {
    EnsureCurlGlobal();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) throw EWebDAVClientException("TDBSyncWebDAVClient: cannot create an HTTP connection");
    // The login splits at its first colon; none, or one in front, leaves the
    // whole login as the user name and the password empty.
    const std::size_t colon = login.find(':');
    if (colon == std::string::npos || colon == 0) {
      user_ = login;
    } else {
      user_ = login.substr(0, colon);
      password_ = login.substr(colon + 1);
    }
    if (!options_.StationName.empty()) headers_ = curl_slist_append(nullptr, ("From: " + options_.StationName).c_str());
  }
  ~TWebDAVConnection() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  TWebDAVConnection(const TWebDAVConnection&) = delete;
  TWebDAVConnection& operator=(const TWebDAVConnection&) = delete;

  // Sends one request. Answers the code; one of accepted is a result, any
  // other answer from 300 up raises EWebDAVHTTPError with the server's text.
  TWebDAVAnswer Request(const char* method, const std::string& url, const std::string& range,
                        const std::string& ifRange, TStream* target, const std::vector<long>& accepted,
                        bool* restarted = nullptr) {
    curl_easy_reset(handle_);
    lastErrorText_.clear();
    TWebDAVAnswer answer;
    TWebDAVSink sink{target, !range.empty(), handle_, false, false, false, &answer};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (curl_slist* h = headers_; h != nullptr; h = h->next) headers = curl_slist_append(headers, h->data);
    ScopeExit freeHeaders([&] { curl_slist_free_all(headers); });
    const std::string_view m(method);
    if (m == "PROPFIND") headers = curl_slist_append(headers, "Depth: 1");
    if (!ifRange.empty()) headers = curl_slist_append(headers, ("If-Range: " + ifRange).c_str());

    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle_, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(handle_, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs_);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeoutMs_ / 1000));
    curl_easy_setopt(handle_, CURLOPT_SOCKOPTFUNCTION, SetSocketTimeouts);
    curl_easy_setopt(handle_, CURLOPT_SOCKOPTDATA, &timeoutMs_);
    if (options_.KeepAlive) {
      curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, KeepTransferAlive);
      curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &options_.KeepAlive);
    }
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.CAFile.empty()) curl_easy_setopt(handle_, CURLOPT_CAINFO, options_.CAFile.c_str());
    curl_slist* resolve = nullptr;
    ScopeExit freeResolve([&] { curl_slist_free_all(resolve); });
    for (const std::string& entry : WebDAVHostAddresses()) resolve = curl_slist_append(resolve, entry.c_str());
    curl_easy_setopt(handle_, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &answer);
    if (m == "HEAD")
      curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    else if (m != "GET")
      curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method);
    if (!range.empty()) curl_easy_setopt(handle_, CURLOPT_RANGE, range.c_str());

    const CURLcode rc = curl_easy_perform(handle_);
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &answer.Code);
    if (rc != CURLE_OK && !(sink.Error && rc == CURLE_WRITE_ERROR))
      throw EWebDAVClientException(std::string(curl_easy_strerror(rc)) +
                                   (errorBuffer[0] != 0 ? std::string(": ") + errorBuffer : std::string()));
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      answer.ContentLength = length;
    if (restarted != nullptr) *restarted = sink.Restarted;
    if (answer.Code >= 300 && std::find(accepted.begin(), accepted.end(), answer.Code) == accepted.end()) {
      lastErrorText_ = answer.ErrorText;
      throw EWebDAVHTTPError(Format("HTTP/1.1 %d", {static_cast<std::int32_t>(answer.Code)}));
    }
    return answer;
  }

  // Every request of the client: a GET without a range into a stream is
  // resumable; failures name the URL; successes are logged with their time.
  // validatorFile keeps the validator a partial target was fetched under, so
  // a later resume asks for the rest of that same file only.
  TWebDAVAnswer DoRequest(const char* method, const std::string& url, const std::string& range, TStream* target,
                          const std::vector<long>& accepted, std::string* errorText = nullptr,
                          const std::string& validatorFile = "") {
    const auto started = std::chrono::steady_clock::now();
    TWebDAVAnswer answer;
    try {
      if (std::string_view(method) == "GET" && range.empty() && target != nullptr)
        answer = ResumableGet(url, accepted, *target, validatorFile);
      else
        answer = Request(method, url, range, "", target, accepted);
    } catch (EWebDAVHTTPError& e) {
      if (errorText != nullptr) *errorText = lastErrorText_;
      e.SetMessage(e.Message() + " - on URL " + url);
      throw;
    } catch (Exception& e) {
      e.SetMessage(e.Message() + " - on URL " + url);
      throw;
    }
    // An accepted 404 is the poll's "no newer journal yet": logged, it would
    // fill the log with one line per poll and say nothing.
    if (answer.Code == 404) return answer;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    LogWebDAV(Format("TvqWebDav.DoRequest(%s, \"%s\") = %d, size=%d took %d ms",
                     {method, url, static_cast<std::int32_t>(answer.Code),
                      target != nullptr ? target->Size() : std::int64_t{0}, static_cast<std::int64_t>(ms)}));
    return answer;
  }

  const std::string& LastErrorText() const { return lastErrorText_; }

 private:
  // Fetches url into target in closed ranges of a block, from where target
  // ends (stepping back a little so the end of a broken transfer is fetched
  // again). If-Range carries the server's validator: a changed file comes
  // whole and replaces what target held.
  TWebDAVAnswer ResumableGet(const std::string& url, const std::vector<long>& accepted, TStream& target,
                             const std::string& validatorFile) {
    TWebDAVAnswer head = Request("HEAD", url, "", "", nullptr, accepted);
    if (head.Code >= 300) return head;
    const std::int64_t length = head.ContentLength;
    if (length < 0) throw EAssertionFailed("bad file length for " + url, __FILE__, __LINE__);
    if (length == 0) throw EWebDAVDefaultURLException("WebDAV: Attempt to transfer empty file from " + url);
    std::string validator = !head.ETag.empty() ? head.ETag : head.LastModified;
    if (!validatorFile.empty()) {
      // A partial target keeps the validator it was fetched under; a fresh
      // one records the server's.
      if (target.Size() > 0) {
        std::ifstream in(validatorFile);
        std::string stored;
        if (std::getline(in, stored) && !stored.empty()) validator = stored;
      } else {
        std::ofstream(validatorFile, std::ios::trunc) << validator << "\n";
      }
    }
    std::int64_t position = target.Size();
    if (position > kWebDAVResumeStepBack && position < length) position -= kWebDAVResumeStepBack;
    TWebDAVAnswer answer = head;
    while (position < length) {
      target.SetPosition(position);
      const std::int64_t end = position + kWebDAVBlockSize - 1;
      const std::string range = end < length - 1 ? Format("%d-%d", {position, end}) : Format("%d-", {position});
      bool restarted = false;
      answer = Request("GET", url, range, position > 0 ? validator : "", &target, {}, &restarted);
      if (restarted) break;  // the whole changed file came in one answer
      const std::int64_t size = target.Size();
      if (size <= position) throw EWebDAVClientException("WebDAV: no data received for range " + range);
      position = size;
    }
    return answer;
  }

  TWebDAVClientOptions options_;
  long timeoutMs_;
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string user_, password_;
  std::string lastErrorText_;
};

// A DAV: element of a listing, by namespace and local name, whatever prefix
// the server chose.
bool IsDav(const pugi::xml_node& node, std::string_view local) {
  if (node.type() != pugi::node_element) return false;
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  const std::string_view own = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (own != local) return false;
  const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(attribute.c_str())) return std::string_view(a.value()) == "DAV:";
  }
  // An undeclared "D:" prefix is taken as DAV:.
  return prefix == "D";
}

pugi::xml_node DavChild(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (IsDav(c, local)) return c;
  return {};
}

struct TListEntry {
  std::string Name;
  std::int64_t Size = 0;
  bool IsCollection = false;
  bool IsFile = false;
};

std::int64_t ParseSize(std::string_view text) {
  if (text.empty() || text.size() > 18) return 0;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::vector<TListEntry> ReadListing(const pugi::xml_document& doc) {
  std::vector<TListEntry> entries;
  for (pugi::xml_node response = doc.document_element().first_child(); response; response = response.next_sibling()) {
    if (!IsDav(response, "response")) continue;
    TListEntry entry;
    const pugi::xml_node prop = DavChild(DavChild(response, "propstat"), "prop");
    entry.Name = DavChild(prop, "displayname").text().as_string();
    if (entry.Name.empty()) {
      // The last segment of the href; a name only ever becomes a version.
      std::string href = DavChild(response, "href").text().as_string();
      while (!href.empty() && href.back() == '/') href.pop_back();
      entry.Name = href.substr(href.rfind('/') == std::string::npos ? 0 : href.rfind('/') + 1);
    }
    entry.Size = ParseSize(DavChild(prop, "getcontentlength").text().as_string());
    const pugi::xml_node type = DavChild(prop, "resourcetype");
    if (type) {
      int children = 0;
      pugi::xml_node only;
      for (pugi::xml_node c = type.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
          ++children;
          only = c;
        }
      entry.IsCollection = children == 1 && IsDav(only, "collection");
      entry.IsFile = children == 0;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

class TDBSyncWebDAVClient final : public IDBSyncRemoteFilesClient {
 public:
  TDBSyncWebDAVClient(const std::string& url, const std::string& aliasFolder, const std::string& login,
                      const TWebDAVClientOptions& options)
      : url_(url),
        aliasFolder_(aliasFolder.empty() ? std::string() : DBSyncPathWithDelimiter(aliasFolder)),
        tempFolder_(aliasFolder_.empty() ? std::string() : aliasFolder_ + "Temp/"),
        login_(login),
        options_(options) {
    if (!tempFolder_.empty()) tempStorage_ = std::make_shared<tFiles>(tempFolder_, ".dat", false, false);
  }

  void GetLastRemoteBackup(std::int64_t& version, std::int64_t& size) override {
    version = -1;
    size = 0;
    for (const TListEntry& e : List(TBackupDirectoryTools::BackupsFolderName())) {
      if (!e.IsFile) continue;
      const std::int64_t v = TBackupDirectoryTools::BackupVersionFromFileName(e.Name);
      if (v >= 0 && v > version) {
        version = v;
        size = e.Size;
      }
    }
  }

  TDBSyncJournalRange GetJournalRange(std::int64_t from, std::int64_t to) override {
    TDBSyncJournalRange range;
    range.FirstVersion = from + 1;
    std::int64_t next = from + 1;
    const std::string fromGroup = GroupName(from);
    const std::string toGroup = to == -1 ? std::string() : GroupName(to);
    std::vector<std::string> groups;
    for (const TListEntry& e : List(TJournalDirectoryTools::JournalFolderName())) {
      if (!e.IsCollection || e.Name < fromGroup) continue;
      if (TJournalDirectoryTools::JournalSubfolderVersion(e.Name) < 0) continue;
      if (to != -1 && e.Name > toGroup) continue;
      groups.push_back(e.Name);
    }
    std::sort(groups.begin(), groups.end());
    bool stopped = false;
    for (const std::string& group : groups) {
      if (group > GroupName(next)) {
        range.IsBrokenSequence = true;
        stopped = true;
        break;
      }
      std::vector<std::pair<std::int64_t, std::int64_t>> files;
      for (const TListEntry& e : List(TJournalDirectoryTools::JournalFolderName() + "/" + group)) {
        if (!e.IsFile) continue;
        const std::int64_t v = TJournalDirectoryTools::JournalVersionFromFileName(e.Name);
        if (v < 0 || v <= from || (to != -1 && v > to)) continue;
        files.emplace_back(v, e.Size);
      }
      std::sort(files.begin(), files.end());
      for (const auto& [version, size] : files) {
        if (version != next) {
          range.IsBrokenSequence = true;
          stopped = true;
          break;
        }
        ++range.Count;
        range.TotalSize += size;
        ++next;
      }
      if (stopped) break;
    }
    if (!stopped && to != -1 && next <= to) range.IsBrokenSequence = true;
    range.LastVersion = next - 1;
    return range;
  }

  void GetBackupFile(IDBSyncSimpleStorage& destination, std::int64_t version) override {
    const std::string name = VersionName(version);
    if (destination.FileExists(version))
      throw EWebDAVClientException("TDBSyncWebDAVClient.GetBackupFile: File " +
                                   destination.GetExternalFileName(version) + " already exists");
    {
      ScopeFail countError([this] { ++errorCount_; });
      EnsureConnected();
      const std::string url = URL() + TBackupDirectoryTools::BackupsFolderName() + "/" + name;
      std::filesystem::create_directories(tempFolder_);
      const std::string temp = tempStorage_->GetFilePath(version);
      {
        std::error_code ec;
        const bool exists = std::filesystem::exists(temp, ec);
        TFileStream file(temp, exists ? fmOpenReadWrite : fmCreate);
        std::lock_guard lock(requestLock_);
        connection_->DoRequest("GET", url, "", &file, {}, nullptr, temp + ".validator");
      }
      destination.MoveFrom(*tempStorage_, version);
      std::error_code ec;
      std::filesystem::remove(temp + ".validator", ec);
    }
  }

  bool GetJournalFile(IDBSyncSimpleStorage& destination, std::int64_t version) override {
    const std::string name = VersionName(version);
    std::string tempFile;
    ScopeExit removeTemp([&] {
      if (!tempFile.empty()) std::filesystem::remove(tempFile);
    });
    {
      ScopeFail countError([this] { ++errorCount_; });
      EnsureConnected();
      const std::string url =
          URL() + TJournalDirectoryTools::JournalFolderName() + "/" + GroupName(version) + "/" + name;
      auto memory = std::make_unique<TMemoryStream>();
      long code = 0;
      {
        std::lock_guard lock(requestLock_);
        code = connection_->DoRequest("GET", url, "0-", memory.get(), {404, 507}).Code;
      }
      std::unique_ptr<TStream> data = std::move(memory);
      if (code == 507) {
        // The server will not send the file at once: fetch it in ranges.
        data.reset();
        std::filesystem::create_directories(tempFolder_);
        tempFile = tempFolder_ + Format("%.19d.tmp", {version});
        std::filesystem::remove(tempFile);
        auto file = std::make_unique<TFileStream>(tempFile, fmCreate);
        {
          std::lock_guard lock(requestLock_);
          connection_->DoRequest("GET", url, "", file.get(), {});
        }
        data = std::move(file);
      } else if (code == 404) {
        // A wrong URL or a server out of reach must raise, not look like a
        // missing journal.
        if (!listed_.load()) List(TJournalDirectoryTools::JournalFolderName());
        return false;
      }
      if (data->Size() == 0)
        throw EWebDAVClientException("TDBSyncWebDAVClient.GetJournalFile: Empty journal file (" + url + ") received");
      data->SetPosition(0);
      destination.PutFile(*data, version);
      return true;
    }
  }

  void Reconnect() override {
    std::lock_guard lock(requestLock_);
    connection_.reset();
    if (!tempFolder_.empty()) std::filesystem::create_directories(tempFolder_);
    connection_ = std::make_unique<TWebDAVConnection>(login_, options_);
    if (tempStorage_) tempStorage_->Reset();
    errorCount_ = 0;
  }

  void GetFilterFile() override {
    if (aliasFolder_.empty()) return;
    const std::string target = aliasFolder_ + "filter.dat";
    const std::string temp = aliasFolder_ + "filter.tmp";
    try {
      EnsureConnected();
      {
        TFileStream file(temp, fmCreate);
        std::lock_guard lock(requestLock_);
        connection_->DoRequest("GET", URL() + "filter.dat", "0-", &file, {});
      }
      std::filesystem::remove(target);
      std::filesystem::rename(temp, target);
    } catch (...) {
      ++errorCount_;
      std::error_code ec;
      std::filesystem::remove(temp, ec);
    }
  }

  std::string GetDescription() override { return "WebDAVClient " + URL(); }

  void SetURL(const std::string& url) override {
    std::lock_guard lock(urlLock_);
    url_ = url.empty() || url.back() == '/' ? url : url + "/";
  }

  void RequestNewBackup(std::int64_t transaction) override {
    const std::string url = WebDAVMakeBackupURL(URL(), transaction);
    // Its own connection, outside the request lock.
    TWebDAVConnection connection(login_, options_);
    TMemoryStream discard;
    const long code = connection.Request("GET", url, "", "", &discard, {500}).Code;
    LogWebDAV(Format("TDBSyncWebDAVClient.RequestNewBackup(\"%s\") = %d", {url, static_cast<std::int32_t>(code)}));
  }

  IDBSyncRemoteFilesClientPtr Clone() override {
    return std::make_shared<TDBSyncWebDAVClient>(URL(), aliasFolder_, login_, options_);
  }

 private:
  std::string URL() {
    std::lock_guard lock(urlLock_);
    return url_;
  }

  void EnsureConnected() {
    if (URL() == kAutoUplink) throw EWebDAVDefaultURLException("WebDAV URL was not resolved");
    std::lock_guard lock(requestLock_);
    if (errorCount_ > 2 || !connection_) Reconnect();
  }

  std::vector<TListEntry> List(const std::string& path) {
    EnsureConnected();
    std::string url = URL() + path;
    if (url.back() != '/') url += '/';
    TMemoryStream answer;
    try {
      std::lock_guard lock(requestLock_);
      std::string errorText;
      try {
        connection_->DoRequest("PROPFIND", url, "", &answer, {}, &errorText);
      } catch (EWebDAVClientException& e) {
        if (dynamic_cast<EWebDAVHTTPError*>(&e) != nullptr) ++errorCount_;
        std::string message = Format("TDBSyncWebDAVClient.GetDirectoryXML: %s(%s)", {e.ClassName(), e.Message()});
        if (!errorText.empty()) message += "\r\nErrorMessage: " + errorText;
        e.SetMessage(message);
        throw;
      }
    } catch (EWebDAVClientException&) {
      throw;
    } catch (Exception& e) {
      e.SetMessage(Format("TDBSyncWebDAVClient.GetDirectoryXML: %s(%s)", {e.ClassName(), e.Message()}));
      throw;
    }
    pugi::xml_document doc;
    const auto* bytes = static_cast<const char*>(answer.Memory());
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes, static_cast<std::size_t>(answer.Size()));
    if (!parsed || !doc.document_element()) {
      ++errorCount_;
      const std::string saved = aliasFolder_ + "GetDirectoryXML.txt";
      try {
        std::filesystem::create_directories(aliasFolder_);
        answer.SaveToFile(saved);
      } catch (...) {
      }
      throw EWebDAVClientException(
          Format("TDBSyncWebDAVClient.GetDirectoryXML: %s(%s)", {"EXMLDocError", parsed.description()}) + "\r\nSee " +
          saved);
    }
    listed_ = true;
    return ReadListing(doc);
  }

  std::mutex urlLock_;
  std::string url_;
  const std::string aliasFolder_;
  const std::string tempFolder_;
  const std::string login_;
  const TWebDAVClientOptions options_;
  std::shared_ptr<tFiles> tempStorage_;
  std::recursive_mutex requestLock_;
  std::unique_ptr<TWebDAVConnection> connection_;
  std::atomic<std::int32_t> errorCount_{0};
  std::atomic<bool> listed_{false};
};

}  // namespace

void SetWebDAVHostAddress(const std::string& host, int port, const std::string& address) {
  const std::string key = host + ":" + std::to_string(port) + ":";
  std::lock_guard<std::mutex> g(hostAddressesLock);
  std::erase_if(hostAddresses, [&](const std::string& entry) { return entry.rfind(key, 0) == 0; });
  hostAddresses.push_back(key + address);
}

std::vector<std::string> WebDAVHostAddresses() {
  std::lock_guard<std::mutex> g(hostAddressesLock);
  return hostAddresses;
}

std::string WebDAVMakeBackupURL(const std::string& baseURL, std::int64_t transaction) {
  std::string url = baseURL + Format("makebackup.xml?tranid=%d", {transaction});
  if (const std::size_t at = url.find("/dbsync/"); at != std::string::npos) url.replace(at, 8, "/dbsapi/");
  return url;
}

IDBSyncRemoteFilesClientPtr CreateWebDAVClient(const std::string& url, const std::string& aliasFolder,
                                               const std::string& login, const TWebDAVClientOptions& options) {
  return std::make_shared<TDBSyncWebDAVClient>(url, aliasFolder, login, options);
}

IDBSyncRemoteFilesClientPtr CreateWebDAVClient(const IDBSyncDownloadConf& conf, const std::string& alias,
                                               const TWebDAVClientOptions& options) {
  std::string url = conf.GetResolvedURL();
  if (url != kAutoUplink) {
    if (url.empty() || url.back() != '/') url += '/';
    url += alias + "/";
  }
  TWebDAVClientOptions withName = options;
  if (withName.StationName.empty()) withName.StationName = conf.GetClientName();
  return CreateWebDAVClient(url, DBSyncPathWithDelimiter(conf.GetInputPath()) + alias + "/", conf.GetLoginInfo(),
                            withName);
}

}  // namespace vq
