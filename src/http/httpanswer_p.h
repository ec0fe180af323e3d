// The texts of HTTP fields the server reads and writes (basic authentication,
// gzip), the head it writes for an answer and the answer it keeps for the
// connection while it goes out: the server's own writer in place of a
// serializer, so a kept-alive request costs one formatted buffer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "http/httpserver.h"

namespace vq {

// Field names and tokens compare without regard to case.
bool IEquals(std::string_view a, std::string_view b);

// What goes out for an answer: its head, written into a buffer the
// connection keeps, and its body, owned or shared with other answers.
struct TAnswer {
  std::string Head;
  std::string Owned;
  std::shared_ptr<const std::string> Shared;
  std::string_view Body;
  bool KeepAlive = false;

  // Frees the body (a large one must not stay with an idle connection); the head's buffer stays.
  void ReleaseBody() {
    Owned = std::string();
    Shared.reset();
    Body = {};
  }
};

// Moves the answer's body out of r and writes its head: status line, the
// server's fields, the manager's own (each replacing the server's field of
// its name), the connection's and the length. A HEAD answer carries the
// length without the body.
void MakeAnswer(THTTPResponse& r, unsigned version, bool keepAlive, bool head, TAnswer& out);

}  // namespace vq
