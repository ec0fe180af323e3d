// Stations over TLS, and a scripted server that authenticates properly and
// then stalls in the middle of its answer or hangs up during the call.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "kernel/netframe.h"
#include "kernel/netkernel.h"
#include "net_support.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

// An installation's certificate authority in a temporary folder, issuing RSA
// station certificates (RSA keys would also allow suites without forward
// secrecy, so the station's own choice of suites is what refuses them).
class TTestAuthority {
 public:
  explicit TTestAuthority(const std::string& tag) : folder_("vq-net-" + tag), dir_(folder_.Path()) {
    key_ = EVP_RSA_gen(2048);
    cert_ = NewCertificate(tag + " authority", key_, nullptr);
    Write(dir_ / "ca.crt", cert_, nullptr, "");
  }
  ~TTestAuthority() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }

  // s with the files of a certificate issued to certName (the station's own
  // name by default); the key is enciphered when passphrase is given.
  TNetSettings Apply(TNetSettings s, std::string certName = "", const std::string& passphrase = "") {
    if (certName.empty()) certName = s.StationName;
    std::string stem = certName + (passphrase.empty() ? "" : "-enciphered");
    fs::path cert = dir_ / (stem + ".crt"), key = dir_ / (stem + ".key");
    if (!fs::exists(cert)) {
      EVP_PKEY* pkey = EVP_RSA_gen(2048);
      X509* x = NewCertificate(certName, pkey, this);
      Write(cert, x, nullptr, "");
      Write(key, nullptr, pkey, passphrase);
      X509_free(x);
      EVP_PKEY_free(pkey);
    }
    s.CertFile = cert.string();
    s.KeyFile = key.string();
    s.CAFile = (dir_ / "ca.crt").string();
    // A TLS handshake on busy cores can outlast the tests' usual second.
    s.HandshakeTimeout = 10000;
    return s;
  }
  std::string CAFile() const { return (dir_ / "ca.crt").string(); }

 private:
  X509* NewCertificate(const std::string& name, EVP_PKEY* pkey, const TTestAuthority* issuer) {
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial_);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer->cert_) : subject);
    if (!issuer) {
      X509V3_CTX v3;
      X509V3_set_ctx_nodb(&v3);
      X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
      for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
      }
    }
    X509_sign(x, issuer ? issuer->key_ : pkey, EVP_sha256());
    return x;
  }
  static void Write(const fs::path& path, X509* x, EVP_PKEY* pkey, const std::string& passphrase) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (x) PEM_write_X509(f, x);
    if (pkey) {
      auto* pass = reinterpret_cast<const unsigned char*>(passphrase.data());
      PEM_write_PrivateKey(f, pkey, passphrase.empty() ? nullptr : EVP_aes_256_cbc(), pass,
                           static_cast<int>(passphrase.size()), nullptr, nullptr);
    }
    std::fclose(f);
  }

  test::TTempFolder folder_;
  fs::path dir_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  long serial_ = 0;
};

TNetBytes PeerBytes(const std::string& s) { return TNetBytes(s.begin(), s.end()); }

// A raw TLS client writes with plain write(): a station that has closed the
// connection must fail the test, not end the whole program with SIGPIPE.
class TSigPipeIgnored {
 public:
  TSigPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~TSigPipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
  TSigPipeIgnored(const TSigPipeIgnored&) = delete;
  TSigPipeIgnored& operator=(const TSigPipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

TEST(NetTls, StationsTalkOverTlsAndRefuseOthers) {
  TTestAuthority installation("installation");
  TNetKernel b(installation.Apply(Station("B")));
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  TNetKernel a(installation.Apply(Station("A")));
  a.SetServerAddress("B", Address(b));
  a.Start();
  EXPECT_EQ(a.Call("B", "Echo", PeerBytes("secret"), 5000), PeerBytes("secret"));

  // A plain station, and one whose certificate B does not trust.
  TTestAuthority stranger("stranger");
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
  EXPECT_EQ(a.Call("B", "Echo", PeerBytes("still"), 5000), PeerBytes("still"));
}

void ExpectRefused(TNetKernel& caller, const std::string& server) {
  try {
    caller.Call(server, "Echo", {}, 5000);
    ADD_FAILURE() << caller.StationName() << " got through to " << server;
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrRefused) << e.Message();
  }
}

TEST(NetTls, TheCertificateMustNameTheStation) {
  TTestAuthority installation("names");
  TNetKernel b(installation.Apply(Station("B")));
  b.SetCallHandler([](const std::string&, const TNetBytes&) { return PeerBytes(TNetKernel::CurrentRPCFromServer()); });
  b.Start();

  // A's certificate, hello as C.
  TNetKernel c(installation.Apply(Station("C"), "A"));
  c.SetServerAddress("B", Address(b));
  c.Start();
  ExpectRefused(c, "B");
  EXPECT_FALSE(b.IsConnected("C"));

  // A server that says it is B but holds C's certificate.
  TNetKernel fakeB(installation.Apply(Station("B"), "C"));
  fakeB.Start();
  TNetKernel a(installation.Apply(Station("A")));
  a.SetServerAddress("B", Address(fakeB));
  a.Start();
  ExpectRefused(a, "B");

  a.SetServerAddress("B", Address(b));
  EXPECT_EQ(a.Call("B", "Who", {}, 5000), PeerBytes("A"));
}

TEST(NetTls, AnEncipheredKeyNeedsItsPassPhrase) {
  TTestAuthority installation("passphrase");
  TNetKernel locked(installation.Apply(Station("B"), "", "open sesame"));
  try {
    locked.Start();
    ADD_FAILURE() << "started without the pass phrase";
  } catch (const ENetError& e) {
    EXPECT_NE(std::string(e.Message()).find("pass phrase"), std::string::npos) << e.Message();
  }
  TNetSettings s = installation.Apply(Station("B"), "", "open sesame");
  s.KeyPassphrase = "open sesame";
  TNetKernel b(s);
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  TNetKernel a(installation.Apply(Station("A")));
  a.SetServerAddress("B", Address(b));
  a.Start();
  EXPECT_EQ(a.Call("B", "Echo", PeerBytes("unlocked"), 5000), PeerBytes("unlocked"));
}

TEST(NetTls, SuitesWithoutForwardSecrecyAreRefused) {
  TTestAuthority installation("suites");
  TNetKernel b(installation.Apply(Station("B")));
  b.Start();
  TNetSettings a = installation.Apply(Station("A"));
  TSigPipeIgnored sigPipe;
  struct TCase {
    const char* suites;
    bool accepted;
  };
  for (auto [suites, accepted] : {TCase{"AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA256", false},
                                  TCase{"ECDHE-RSA-AES128-GCM-SHA256", true}}) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, suites);
    SSL_CTX_use_certificate_chain_file(ctx, a.CertFile.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, a.KeyFile.c_str(), SSL_FILETYPE_PEM);
    TRawSocket raw(b.Port());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, raw.Fd());
    EXPECT_EQ(SSL_connect(ssl) == 1, accepted) << suites;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
}

TEST(NetTls, OtherProtocolsInsideTlsGoToTheExternalCallback) {
  TTestAuthority installation("handover");
  TNetKernel b(installation.Apply(Station("B")));
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  TQueue<std::string> received;
  b.SetExtConnectCallback(AnswerRequests(received));
  b.Start();
  // A client without a certificate, as a browser would be.
  TSigPipeIgnored sigPipe;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  TRawSocket raw(b.Port());
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, raw.Fd());
  ASSERT_EQ(SSL_connect(ssl), 1);
  const std::string request = "GET / HTTP/1.1\r\n\r\n";
  SSL_write(ssl, request.data(), static_cast<int>(request.size()));
  std::string answer;
  char buf[256];
  for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(answer, "HTTPS/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(received.Pop(), request);
  SSL_free(ssl);
  SSL_CTX_free(ctx);

  // The kernel's own stations still need their certificates.
  TNetKernel a(installation.Apply(Station("A")));
  a.SetServerAddress("B", Address(b));
  a.Start();
  EXPECT_EQ(a.Call("B", "Echo", PeerBytes("kernel"), 5000), PeerBytes("kernel"));
}

TEST(NetTls, MissingCertificateFilesStopTheStart) {
  TNetSettings s = Station("B");
  s.CertFile = "/nonexistent/station.crt";
  s.KeyFile = "/nonexistent/station.key";
  TNetKernel b(s);
  EXPECT_THROW(b.Start(), ENetError);
}

// A server that speaks the hello correctly, answers the first `answered`
// calls, then misbehaves once the next call arrives: it promises a longer
// answer than it sends, or it hangs up.
class TScriptedServer {
 public:
  enum class TMode { StallMidFrame, HangUp };

  explicit TScriptedServer(TMode mode, int answered = 0) : mode_(mode), answered_(answered) {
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
    for (; answered_ > 0; --answered_) {
      if (!ReadFrame(body)) return;
      // Echo: the call's id (after its kind), then the arguments after the name.
      netframe::TReader call(body);
      call.U8();
      const std::uint32_t id = call.U32();
      call.U8();
      call.I32();
      call.Name();
      f.clear();
      start = netframe::BeginFrame(f, netframe::TFrameKind::Reply);
      netframe::TWriter w(f);
      w.U32(id);
      w.U8(netframe::kReplyOk);
      TNetBytes args = call.Rest();
      w.Bytes(args.data(), args.size());
      netframe::FinishFrame(f, start);
      Write(f);
    }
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
  int answered_;
  int listener_ = -1;
  int conn_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(NetPeers, ServerThatStallsOrHangsUpMidCallGivesAConnectionError) {
  // The first call on a connection waits for the connection; later ones go
  // out on the open connection at once.
  for (int answered : {0, 1})
    for (auto mode : {TScriptedServer::TMode::StallMidFrame, TScriptedServer::TMode::HangUp}) {
      SCOPED_TRACE(answered);
      TScriptedServer server(mode, answered);
      // The stalled frame is given up after A's frame time-out: a short one here.
      TNetSettings quick = Station("A");
      quick.FrameTimeout = 250;
      TNetKernel a(quick);
      a.SetServerAddress("F", "127.0.0.1:" + std::to_string(server.Port()));
      a.Start();
      if (answered) {
        ASSERT_EQ(a.Call("F", "Echo", PeerBytes("first"), 5000), PeerBytes("first"));
      }
      try {
        // The call's own time-out is far away: the connection error must come first.
        a.Call("F", "Echo", PeerBytes("x"), 60000);
        ADD_FAILURE() << "call succeeded";
      } catch (const ENetError& e) {
        EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
      }
      EXPECT_FALSE(a.IsConnected("F"));
    }
}

}  // namespace
}  // namespace vq::test
