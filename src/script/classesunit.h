// The part of the classes unit that scripts get beside string lists: the bit
// set TBits, the streams TStream and TMemoryStream, and the token parser
// TParser over a stream. What scripts create here counts against the memory
// limit of the run that grows it; there are no file or handle streams, so a
// script reaches no file through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/object.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "script/engine/value.h"

namespace vq {
namespace script {
class TScriptEngine;
}

VQ_DECLARE_EXCEPTION(EBitsError, Exception);
VQ_DECLARE_EXCEPTION(EParserError, Exception);

// A growable set of bits. Reading past Size raises EBitsError "Bits index
// out of range"; setting past it grows the set.
class TBits : public TObject {
  VQ_OBJECT(TBits, TObject)

 public:
  TBits() = default;
  int Size() const { return size_; }
  void SetSize(int size);
  bool Bits(int index) const;
  void SetBits(int index, bool value);
  // The first clear bit, or Size when every bit is set.
  int OpenBit() const;

 private:
  std::vector<uint64_t, script::TMeteredAlloc<uint64_t>> words_;
  int size_ = 0;
};

// A memory stream whose memory is charged to the script's memory limit.
class TScriptMemoryStream : public TMemoryStream {
  VQ_OBJECT(TScriptMemoryStream, TMemoryStream)

 public:
  TScriptMemoryStream() = default;
  ~TScriptMemoryStream() override;

 protected:
  void* Realloc(int64_t& newCapacity) override;

 private:
  int64_t charged_ = 0;
};

// The string list a script constructs: its strings (and a fixed share per
// line) are charged to the memory limit of the run that adds them, so Add,
// Text, Strings, Values and CommaText cannot hold more than the script may.
// A change past the limit raises EScriptMemoryLimit and leaves the list as it was.
// Its class stays TStringList's: scripts see the class they created.
class TScriptStringList : public TStringList {
 public:
  TScriptStringList() = default;
  ~TScriptStringList() override;
  void Put(int index, const std::string& s) override;
  void Clear() override;
  void Delete(int index) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  int AddObject(const std::string& s, TObject* object) override;

 private:
  // Raises before a change that would pass the limit.
  static void Reserve(int64_t bytes);
  void Settle(int64_t delta);
  int64_t charged_ = 0;
};

// Splits the text of a stream (read whole when the parser is made) into
// tokens: symbols (identifiers), strings ('...' and #n joined), integers
// (decimal, $hex), floats, and any other character as itself; Token is the
// token's kind, 0 at the end.
class TParser : public TObject {
  VQ_OBJECT(TParser, TObject)

 public:
  enum : char { toEOF = 0, toSymbol = 1, toString = 2, toInteger = 3, toFloat = 4 };
  explicit TParser(TStream& stream);
  char Token() const { return token_; }
  char NextToken();
  int SourceLine() const { return line_; }
  int SourcePos() const { return int(start_); }
  const std::string& TokenString() const { return text_; }
  int64_t TokenInt() const;
  // The float token as a fixed-point value (times 10^6, truncated).
  int64_t TokenFloat() const;
  bool TokenSymbolIs(const std::string& s) const;
  // A dotted component name: Form1.Button1.
  std::string TokenComponentIdent();
  void CheckToken(char t) const;
  void CheckTokenSymbol(const std::string& s) const;
  // Raises EParserError "<message> on line <n>".
  [[noreturn]] void ErrorStr(const std::string& message) const;

 private:
  std::string source_;
  size_t pos_ = 0, start_ = 0;
  int line_ = 1;
  char token_ = toEOF;
  std::string text_;
};

namespace script {
// Declares TBits, TStream, TMemoryStream and TParser with their members.
void DeclareClassesUnit(TScriptEngine& engine);
}  // namespace script

}  // namespace vq
