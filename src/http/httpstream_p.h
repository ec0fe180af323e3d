// A connection's stream, plain or TLS, behind one type (the server's
// connections): the HTTP reads and writes over it are compiled once.
#pragma once

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace vq::http_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;

// A completion handler of one signature behind a virtual call. The streams'
// operations take only this type, so Asio and Beast instantiate each of them
// once per stream kind instead of once per composed operation that calls it.
template <class Signature>
class TErasedHandler;
template <class... Args>
class TErasedHandler<void(Args...)> {
 public:
  template <class Handler>
  requires(!std::is_same_v<std::decay_t<Handler>, TErasedHandler>) explicit TErasedHandler(Handler&& handler)
      : impl_(std::make_unique<Impl<std::decay_t<Handler>>>(std::forward<Handler>(handler))) {}

  // Called once; the handler lives until it returns (it may start the next operation).
  void operator()(Args... args) {
    auto impl = std::move(impl_);
    impl->Call(args...);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void Call(Args... args) = 0;
  };
  template <class Handler>
  struct Impl final : Base {
    explicit Impl(Handler&& h) : handler(std::move(h)) {}
    explicit Impl(const Handler& h) : handler(h) {}
    void Call(Args... args) override { handler(args...); }
    Handler handler;
  };
  std::unique_ptr<Base> impl_;
};

using TIoHandler = TErasedHandler<void(beast::error_code, std::size_t)>;
using TDoneHandler = TErasedHandler<void(beast::error_code)>;

// The buffers of one write, copied out of whatever sequence the serializer
// hands over (a write may take fewer than all of them).
class TWriteBuffers {
 public:
  using value_type = asio::const_buffer;
  using const_iterator = const asio::const_buffer*;

  template <class Buffers>
  explicit TWriteBuffers(const Buffers& buffers) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers) && count_ < kMax;
         ++it) {
      asio::const_buffer b = *it;
      if (b.size() > 0) items_[count_++] = b;
    }
  }
  const asio::const_buffer* begin() const { return items_.data(); }
  const asio::const_buffer* end() const { return items_.data() + count_; }

 private:
  static constexpr std::size_t kMax = 16;
  std::array<asio::const_buffer, kMax> items_{};
  std::size_t count_ = 0;
};

template <class Buffers>
asio::mutable_buffer FirstReadBuffer(const Buffers& buffers) {
  for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
    asio::mutable_buffer b = *it;
    if (b.size() > 0) return b;
  }
  return {};
}

// A connection's stream, plain or TLS, behind one type: the HTTP reads and
// writes over it are compiled once.
class TAnyStream {
 public:
  using executor_type = beast::tcp_stream::executor_type;

  explicit TAnyStream(beast::tcp_stream stream) : impl_(std::make_unique<TOf<beast::tcp_stream>>(std::move(stream))) {}
  explicit TAnyStream(beast::ssl_stream<beast::tcp_stream> stream)
      : impl_(std::make_unique<TOf<beast::ssl_stream<beast::tcp_stream>>>(std::move(stream))) {}

  executor_type get_executor() { return impl_->Lowest().get_executor(); }
  beast::tcp_stream& Lowest() { return impl_->Lowest(); }
  bool IsTLS() const { return impl_->IsTLS(); }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    impl_->ReadSome(FirstReadBuffer(buffers), TIoHandler(std::forward<Handler>(handler)));
  }
  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    impl_->WriteSome(TWriteBuffers(buffers), TIoHandler(std::forward<Handler>(handler)));
  }
  template <class Handler>
  void AsyncHandshake(Handler&& handler) {
    impl_->Handshake(TDoneHandler(std::forward<Handler>(handler)));
  }

 private:
  struct TBase {
    virtual ~TBase() = default;
    virtual beast::tcp_stream& Lowest() = 0;
    virtual bool IsTLS() const = 0;
    virtual void ReadSome(asio::mutable_buffer buffer, TIoHandler handler) = 0;
    virtual void WriteSome(TWriteBuffers buffers, TIoHandler handler) = 0;
    virtual void Handshake(TDoneHandler handler) = 0;
  };
  template <class Stream>
  struct TOf final : TBase {
    static constexpr bool kTLS = !std::is_same_v<Stream, beast::tcp_stream>;
    explicit TOf(Stream s) : stream(std::move(s)) {}
    beast::tcp_stream& Lowest() override { return beast::get_lowest_layer(stream); }
    bool IsTLS() const override { return kTLS; }
    void ReadSome(asio::mutable_buffer buffer, TIoHandler handler) override {
      stream.async_read_some(buffer, std::move(handler));
    }
    void WriteSome(TWriteBuffers buffers, TIoHandler handler) override {
      stream.async_write_some(buffers, std::move(handler));
    }
    void Handshake(TDoneHandler handler) override {
      if constexpr (kTLS)
        stream.async_handshake(asio::ssl::stream_base::server, std::move(handler));
      else
        asio::post(Lowest().get_executor(), [h = std::move(handler)]() mutable { h(beast::error_code()); });
    }
    Stream stream;
  };
  std::unique_ptr<TBase> impl_;
};

}  // namespace vq::http_detail
