#include "http/httpanswer_p.h"

#include <zlib.h>
#include <boost/beast/http/status.hpp>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace vq {

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {

// A line break (or a NUL) would end a field early and start one the manager never meant.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n", 0, 3) != std::string_view::npos; }

std::string& AppendNumber(std::string& out, std::uint64_t number) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return out.append(digits, static_cast<std::size_t>(end - digits));
}

void AddField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

// Whether the manager's own field i is written: the last of its name wins,
// and it may neither break the head's lines nor set the answer's framing.
bool CustomFieldGoesOut(const THTTPResponse& r, std::size_t i) {
  const auto& [name, value] = r.CustomHeaders[i];
  if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) return false;
  for (std::string_view framing : {"Content-Length", "Connection", "Transfer-Encoding"})
    if (IEquals(name, framing)) return false;
  for (std::size_t j = i + 1; j < r.CustomHeaders.size(); ++j)
    if (IEquals(r.CustomHeaders[j].first, name)) return false;
  return true;
}

bool HasCustomField(const THTTPResponse& r, std::string_view name) {
  for (const auto& field : r.CustomHeaders)
    if (IEquals(field.first, name)) return true;
  return false;
}

}  // namespace

void MakeAnswer(THTTPResponse& r, unsigned version, bool keepAlive, bool head, TAnswer& out) {
  out.ReleaseBody();
  if (r.SharedContent) {
    out.Shared = std::move(r.SharedContent);
    out.Body = *out.Shared;
  } else {
    out.Owned = r.HasContentStream ? std::move(r.ContentStream) : std::move(r.ContentText);
    out.Body = out.Owned;
  }
  const std::size_t length = out.Body.size();
  if (head) out.ReleaseBody();
  out.KeepAlive = keepAlive && !r.CloseConnection;

  // A status outside the three digits HTTP has is a manager's fault.
  const int status = r.ResponseNo >= 100 && r.ResponseNo <= 999 ? r.ResponseNo : 500;
  std::string& h = out.Head;
  h.clear();
  h.append(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  AppendNumber(h, static_cast<std::uint64_t>(status)).push_back(' ');
  if (!r.ResponseText.empty() && status == r.ResponseNo && !HasLineBreak(r.ResponseText)) {
    h.append(r.ResponseText);
  } else {
    const auto reason =
        boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(static_cast<unsigned>(status)));
    h.append(reason.data(), reason.size());
  }
  h.append("\r\n");
  const bool custom = !r.CustomHeaders.empty();
  if (!custom || !HasCustomField(r, "Server")) AddField(h, "Server", "ManagerStation");
  if (!r.ContentType.empty() && (!custom || !HasCustomField(r, "Content-Type"))) {
    h.append("Content-Type: ").append(r.ContentType);
    if (!r.CharSet.empty()) h.append("; charset=").append(r.CharSet);
    h.append("\r\n");
  }
  if (!r.ContentEncoding.empty() && (!custom || !HasCustomField(r, "Content-Encoding")))
    AddField(h, "Content-Encoding", r.ContentEncoding);
  if (status == 401 && !r.AuthRealm.empty() && (!custom || !HasCustomField(r, "WWW-Authenticate")))
    h.append("WWW-Authenticate: Basic realm=\"").append(r.AuthRealm).append("\"\r\n");
  for (std::size_t i = 0; i < r.CustomHeaders.size(); ++i)
    if (CustomFieldGoesOut(r, i)) AddField(h, r.CustomHeaders[i].first, r.CustomHeaders[i].second);
  if (version == 10 && out.KeepAlive) AddField(h, "Connection", "keep-alive");
  if (version != 10 && !out.KeepAlive) AddField(h, "Connection", "close");
  AppendNumber(h.append("Content-Length: "), length).append("\r\n\r\n");
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  while (true) {
    const auto p = acceptEncoding.find(", ");
    if (IEquals(acceptEncoding.substr(0, p), "gzip")) return true;
    if (p == std::string_view::npos) return false;
    acceptEncoding.remove_prefix(p + 2);
  }
}

std::string GzipCompress(std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("gzip: deflateInit2 failed");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw Exception("gzip: deflate failed");
  return out;
}

bool ParseBasicAuthentication(std::string_view authorization, std::string& user, std::string& password) {
  const auto space = authorization.find(' ');
  if (space == std::string_view::npos || !IEquals(authorization.substr(0, space), "Basic")) return false;
  std::string_view data = authorization.substr(space + 1);
  while (!data.empty() && data.front() == ' ') data.remove_prefix(1);
  std::string decoded((data.size() + 3) / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  if (n < 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (data.size() >= 1 && data.back() == '=') --len;
  if (data.size() >= 2 && data[data.size() - 2] == '=') --len;
  decoded.resize(len);
  const auto colon = decoded.find(':');
  user = decoded.substr(0, colon);
  password = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
  return true;
}

}  // namespace vq
