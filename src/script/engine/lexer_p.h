// The tokens of the script dialect. Private to the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq::script {

enum class TTok : uint8_t { tEnd, tIdent, tInt, tReal, tString, tSym, tError };

struct TToken {
  TTok Kind = TTok::tEnd;
  std::string Text;   // identifiers as written; symbols; string literal values
  std::string Upper;  // identifiers and symbols in upper case
  int64_t Int = 0;
  int Pos = 1, Row = 1, Col = 1;
};

// Splits text into tokens; comments and compiler directives are skipped. A
// character the dialect does not know, an unterminated string or comment and
// an integer out of range become a tError token with a message in Text.
std::vector<TToken> Tokenize(std::string_view text);

}  // namespace vq::script
