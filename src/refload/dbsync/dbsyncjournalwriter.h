// Writing DB-sync journals: the XML document the journal reader takes, built
// from commands whose parameters keep the exact storage class and bytes of a
// row's values, and its packing as an encrypted 7z archive of one item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

// One bound value as a database stores it. Integer and Real hold their
// decimal text (Real round-trips: 17 significant digits); Text and Blob hold
// the stored bytes.
struct TJournalValue {
  enum TKind : std::uint8_t { jvInteger, jvReal, jvText, jvBlob };
  TKind Kind = jvInteger;
  std::string Data;
};

class TDBSyncJournalWriter {
 public:
  explicit TDBSyncJournalWriter(std::string oldTransactionGUID) : oldGUID_(std::move(oldTransactionGUID)) {}

  void AddCommand(std::string sqlText, std::vector<TJournalValue> params, std::uint32_t rowsUpdated);
  int Count() const { return static_cast<int>(commands_.size()); }
  // The whole document. A text that XML cannot carry byte for byte (control
  // characters, a carriage return, bytes that are not UTF-8) goes as
  // "Base64String", which the reader binds as the same bytes.
  std::string Document() const;

 private:
  struct TCommand {
    std::string SQLText;
    std::vector<TJournalValue> Params;
    std::uint32_t RowsUpdated = 0;
  };
  std::string oldGUID_;
  std::vector<TCommand> commands_;
};

// The document as an archive of one item named itemName, encrypted with
// password (header included).
std::string PackJournalDocument(const std::string& document, const std::string& itemName, const std::string& password);

// Whether text passes through an XML text node unchanged.
bool IsXmlSafeText(const std::string& text);

std::string EncodeJournalBase64(const std::string& bytes);

}  // namespace vq
