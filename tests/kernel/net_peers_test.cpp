// Stations over TLS, and a scripted server that authenticates properly and
// then stalls in the middle of its answer or hangs up during the call.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "kernel/netframe.h"
#include "kernel/netkernel.h"
#include "net_support.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate and its key in a temporary folder.
struct TCertFiles {
  test::TTempFolder folder;
  fs::path dir, cert, key;

  explicit TCertFiles(const std::string& name) : folder("vq-net-" + name), dir(folder.Path()) {
    cert = dir / "station.crt";
    key = dir / "station.key";
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(x, subject);
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(pkey);
  }

  TNetSettings Apply(TNetSettings s) const {
    s.CertFile = cert.string();
    s.KeyFile = key.string();
    return s;
  }
};

TNetBytes Bytes(const std::string& s) { return TNetBytes(s.begin(), s.end()); }

TEST(NetTls, StationsTalkOverTlsAndRefuseOthers) {
  TCertFiles installation("installation");
  TNetKernel b(installation.Apply(Station("B")));
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  TNetKernel a(installation.Apply(Station("A")));
  a.SetServerAddress("B", Address(b));
  a.Start();
  EXPECT_EQ(a.Call("B", "Echo", Bytes("secret"), 5000), Bytes("secret"));

  // A plain station, and one whose certificate B does not trust.
  TCertFiles stranger("stranger");
  TNetKernel plain(Station("P"));
  TNetKernel foreign(stranger.Apply(Station("F")));
  for (TNetKernel* k : {&plain, &foreign}) {
    k->SetServerAddress("B", Address(b));
    k->Start();
    try {
      k->Call("B", "Echo", {}, 5000);
      ADD_FAILURE() << k->StationName() << " got through";
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
    }
  }
  EXPECT_EQ(a.Call("B", "Echo", Bytes("still"), 5000), Bytes("still"));
}

TEST(NetTls, MissingCertificateFilesStopTheStart) {
  TNetSettings s = Station("B");
  s.CertFile = "/nonexistent/station.crt";
  s.KeyFile = "/nonexistent/station.key";
  TNetKernel b(s);
  EXPECT_THROW(b.Start(), ENetError);
}

// A server that speaks the hello correctly, then misbehaves once the call
// arrives: it promises a longer answer than it sends, or it hangs up.
class TScriptedServer {
 public:
  enum class TMode { StallMidFrame, HangUp };

  explicit TScriptedServer(TMode mode) : mode_(mode) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TScriptedServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    thread_.join();
    if (conn_ >= 0) ::close(conn_);
    ::close(listener_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  bool ReadFull(void* buf, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(buf);
    while (n > 0) {
      ssize_t got = ::recv(conn_, p, n, 0);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool ReadFrame(TNetBytes& body) {
    std::uint8_t header[4];
    if (!ReadFull(header, 4)) return false;
    body.resize(netframe::CheckedFrameLength(header, 1 << 20));
    return ReadFull(body.data(), body.size());
  }
  void Write(const TNetBytes& b) { (void)::send(conn_, b.data(), b.size(), MSG_NOSIGNAL); }

  void Serve() {
    conn_ = ::accept(listener_, nullptr, nullptr);
    if (conn_ < 0) return;
    std::uint8_t preface[netframe::kPrefaceSize];
    TNetBytes body;
    if (!ReadFull(preface, sizeof preface) || !ReadFrame(body)) return;
    netframe::TReader hello(body);
    hello.U8();
    std::string client = hello.Name();
    const std::uint8_t* nonce = hello.Take(netframe::kNonceSize);
    TNetBytes clientNonce(nonce, nonce + netframe::kNonceSize);
    TNetBytes serverNonce(netframe::kNonceSize);
    RAND_bytes(serverNonce.data(), static_cast<int>(serverNonce.size()));
    TNetBytes f;
    auto start = netframe::BeginFrame(f, netframe::TFrameKind::Challenge);
    netframe::TWriter(f).ShortString("F");
    netframe::TWriter(f).Bytes(serverNonce.data(), serverNonce.size());
    netframe::FinishFrame(f, start);
    Write(f);
    if (!ReadFrame(body)) return;
    auto proof = netframe::HelloProof("installation-secret", 'S', clientNonce.data(), serverNonce.data(), client, "F");
    f.clear();
    start = netframe::BeginFrame(f, netframe::TFrameKind::Welcome);
    netframe::TWriter(f).Bytes(proof.data(), proof.size());
    netframe::FinishFrame(f, start);
    Write(f);
    if (!ReadFrame(body)) return;  // the call
    if (mode_ == TMode::HangUp) {
      ::shutdown(conn_, SHUT_RDWR);
      return;
    }
    TNetBytes partial = {100, 0, 0, 0, static_cast<std::uint8_t>(netframe::TFrameKind::Reply), 1, 0, 0, 0};
    Write(partial);
    // Stays silent until the client gives up on the connection.
    ReadFull(body.data(), 1);
  }

  TMode mode_;
  int listener_ = -1;
  int conn_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(NetPeers, ServerThatStallsOrHangsUpMidCallGivesAConnectionError) {
  for (auto mode : {TScriptedServer::TMode::StallMidFrame, TScriptedServer::TMode::HangUp}) {
    TScriptedServer server(mode);
    // The stalled frame is given up after A's frame time-out: a short one here.
    TNetSettings quick = Station("A");
    quick.FrameTimeout = 250;
    TNetKernel a(quick);
    a.SetServerAddress("F", "127.0.0.1:" + std::to_string(server.Port()));
    a.Start();
    try {
      // The call's own time-out is far away: the connection error must come first.
      a.Call("F", "Echo", Bytes("x"), 60000);
      ADD_FAILURE() << "call succeeded";
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
    }
    EXPECT_FALSE(a.IsConnected("F"));
  }
}

}  // namespace
}  // namespace vq::test
