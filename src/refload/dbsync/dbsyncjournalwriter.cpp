#include "refload/dbsync/dbsyncjournalwriter.h"

#include <pugixml.hpp>

#include <sstream>

#include "refload/dbsync/sevenzip.h"
#include "rtl/streams.h"

namespace vq {

void TDBSyncJournalWriter::AddCommand(std::string sqlText, std::vector<TJournalValue> params,
                                      std::uint32_t rowsUpdated) {
  commands_.push_back({std::move(sqlText), std::move(params), rowsUpdated});
}

bool IsXmlSafeText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Tab and line feed survive; a carriage return is folded by the parser.
      if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return false;
      ++i;
      continue;
    }
    int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
    std::uint32_t cp = c & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and the two non-characters XML refuses.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
      return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string EncodeJournalBase64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string TDBSyncJournalWriter::Document() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Journal");
  root.append_attribute("OldTransactionGUID") = oldGUID_.c_str();
  for (const TCommand& c : commands_) {
    pugi::xml_node cmd = root.append_child("Command");
    cmd.append_attribute("RowsUpdated") = c.RowsUpdated;
    cmd.append_attribute("Duration") = 0;
    cmd.append_child("Text").text() = c.SQLText.c_str();
    for (const TJournalValue& v : c.Params) {
      pugi::xml_node p = cmd.append_child("Param");
      switch (v.Kind) {
        case TJournalValue::jvInteger:
          p.append_attribute("Type") = "Int64";
          p.text() = v.Data.c_str();
          break;
        case TJournalValue::jvReal:
          p.append_attribute("Type") = "Extended";
          p.text() = v.Data.c_str();
          break;
        case TJournalValue::jvText:
          // A text with a zero byte or a byte XML cannot hold travels encoded.
          if (v.Data.find('\0') == std::string::npos && IsXmlSafeText(v.Data)) {
            p.append_attribute("Type") = "String";
            p.append_child(pugi::node_pcdata).set_value(v.Data.c_str());
          } else {
            p.append_attribute("Type") = "Base64String";
            p.text() = EncodeJournalBase64(v.Data).c_str();
          }
          break;
        case TJournalValue::jvBlob:
          p.append_attribute("Type") = "BLOB";
          p.text() = EncodeJournalBase64(v.Data).c_str();
          break;
      }
    }
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

std::string PackJournalDocument(const std::string& document, const std::string& itemName, const std::string& password) {
  TStringStream in(document);
  TStringStream out;
  Write7zArchive(in, out, itemName, password);
  return out.DataString();
}

}  // namespace vq
