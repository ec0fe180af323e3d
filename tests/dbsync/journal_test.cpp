#include <gtest/gtest.h>

#include <lzma.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dbsync_fixture.h"
#include "localdb/base/dbvalue.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/sevenzip.h"
#include "rtl/streams.h"
#include "rtl/variant.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

void LoadPlain(TDBSyncJournal& journal, const std::string& xml) {
  TStringStream s(xml);
  journal.LoadFromStream(s, false);
}

// A document of one command of every parameter type, and what it reads as.
const char* kEveryType = R"(<Journal OldTransactionGUID="{6B1F-AA}">
  <Cmd RowsUpdated="3" Duration="17">
    <Text>INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?,?)</Text>
    <Param Type="Integer" Name="i">-42</Param>
    <Param Type="int64" Name="big">9000000000</Param>
    <Param Type="Boolean">true</Param>
    <Param Type="Extended">1234.5</Param>
    <Param Type="Currency">-12.34567</Param>
    <Param Type="Variant">v t</Param>
    <Param Type="Char">xyz</Param>
    <Param Type="String">caf&#233;</Param>
    <Param Type="AnsiString">caf&#233;</Param>
    <Param Type="BLOB">AAEC
/w==</Param>
    <Param Type="Base64String">aGk=</Param>
  </Cmd>
</Journal>)";

void ExpectEveryType(const TDBSyncJournal& journal) {
  ASSERT_EQ(journal.Count(), 1);
  EXPECT_EQ(journal.OldTransactionGUID(), "{6B1F-AA}");
  const TSQLQueryInfo& c = journal.Commands(0);
  EXPECT_EQ(c.RowsUpdated, 3u);
  EXPECT_EQ(c.Duration, 17u);
  EXPECT_EQ(c.SQLText, "INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?,?)");
  ASSERT_EQ(c.Params.size(), 11u);
  EXPECT_EQ(c.ParamNames[0], "i");
  EXPECT_EQ(c.ParamNames[1], "big");
  EXPECT_EQ(c.ParamNames[2], "?");
  EXPECT_EQ(c.Params[0].VInteger(), -42);
  EXPECT_EQ(c.Params[1].VInt64(), 9000000000LL);
  EXPECT_TRUE(c.Params[2].VBoolean());
  EXPECT_EQ(c.Params[3].VExtended(), 1234.5L);
  EXPECT_EQ(c.Params[4].VCurrency().Value, -123457);  // rounded to four places
  EXPECT_EQ(c.Params[5].VVariant().AsString(), "v t");
  EXPECT_EQ(c.Params[6].VChar(), 'x');
  EXPECT_EQ(c.Params[7].VString(), "caf\xC3\xA9");  // as the server stored it
  EXPECT_EQ(c.Params[8].VString(), "caf\xE9");      // the data code page (1252 by default)
  IBlobValuePtr blob = VarRecBlob(c.Params[9]);
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->AsString(), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_EQ(c.Params[10].VString(), "hi");
}

TEST(DBSyncJournal, ReadsOneCommandOfEveryType) {
  TDBSyncJournal journal("", "", "k");
  LoadPlain(journal, kEveryType);
  ExpectEveryType(journal);
}

// Commands handed over one at a time read as the loaded ones do; a value
// that does not convert fails the read after the commands before it, told
// apart from a failure of whoever takes them.
TEST(DBSyncJournal, CommandsHandedOverOneAtATime) {
  TDBSyncJournal journal("", "", "k");
  TStringStream every(kEveryType);
  journal.OpenFromStream(every, false);
  EXPECT_EQ(journal.OldTransactionGUID(), "{6B1F-AA}");
  EXPECT_EQ(journal.OpenedCount(), 1);
  EXPECT_EQ(journal.Count(), 0);
  TDBSyncJournal whole("", "", "k");
  LoadPlain(whole, kEveryType);
  ExpectEveryType(whole);
  int seen = 0;
  journal.ForEachCommand([&](const TSQLQueryInfo& command, int index) {
    EXPECT_EQ(index, seen++);
    const TSQLQueryInfo& expected = whole.Commands(index);
    EXPECT_EQ(command.SQLText, expected.SQLText);
    EXPECT_EQ(command.ParamNames, expected.ParamNames);
    EXPECT_EQ(command.RowsUpdated, expected.RowsUpdated);
    EXPECT_EQ(command.Duration, expected.Duration);
    ASSERT_EQ(command.Params.size(), expected.Params.size());
    EXPECT_EQ(command.Params[1].VInt64(), 9000000000LL);
    EXPECT_EQ(command.Params[7].VString(), expected.Params[7].VString());
    ASSERT_TRUE(VarRecBlob(command.Params[9]));
    EXPECT_EQ(VarRecBlob(command.Params[9])->AsString(), std::string("\x00\x01\x02\xFF", 4));
  });
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(journal.OpenedCount(), 0) << "the document is closed after the pass";

  const std::string three = R"(<J><C><Text>a</Text><Param Type="Integer">1</Param></C>
    <C><Text>b</Text><Param Type="Integer">2</Param><Param Type="String">x</Param></C>
    <C><Text>c</Text><Param Type="Integer">3</Param></C></J>)";
  struct Case {
    const char* name;
    std::string xml;
    int failAt;  // the taker raises at this command; -1 never
    std::vector<std::string> taken;
    bool readFailed;
  };
  const std::string badSecond = R"(<J><C><Text>a</Text></C><C><Text>b</Text><Param Type="Integer">x</Param></C>
    <C><Text>c</Text></C></J>)";
  for (const Case& c : {Case{"all of them", three, -1, {"a:1", "b:2", "c:3"}, false},
                        Case{"the taker fails", three, 1, {"a:1", "b:2"}, false},
                        Case{"a value does not convert", badSecond, -1, {"a:0"}, true}}) {
    SCOPED_TRACE(c.name);
    TStringStream stream(c.xml);
    journal.OpenFromStream(stream, false);
    std::vector<std::string> taken;
    auto take = [&](const TSQLQueryInfo& command, int index) {
      // Names and values of the command before are gone.
      EXPECT_EQ(command.ParamNames.size(), command.Params.size());
      taken.push_back(command.SQLText + ":" +
                      std::to_string(command.Params.empty() ? 0 : command.Params[0].VInteger()));
      if (index == c.failAt) throw EDBSyncJournalError("taker");
    };
    if (c.failAt >= 0 || c.readFailed)
      EXPECT_ANY_THROW(journal.ForEachCommand(take));
    else
      journal.ForEachCommand(take);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(journal.ReadFailed(), c.readFailed);
  }
}

TEST(DBSyncJournal, DocumentEdgeCases) {
  TDBSyncJournal journal("", "", "k");
  LoadPlain(journal, "<J><C/></J>");
  EXPECT_EQ(journal.OldTransactionGUID(), "");
  ASSERT_EQ(journal.Count(), 1);
  EXPECT_EQ(journal.Commands(0).SQLText, "");
  EXPECT_TRUE(journal.Commands(0).Params.empty());
  EXPECT_EQ(journal.Commands(0).RowsUpdated, 0u);
  EXPECT_EQ(journal.Commands(0).Duration, 0u);

  LoadPlain(journal, R"(<J><A RowsUpdated="4294967295"><Text>a</Text></A><B><Text>b</Text></B></J>)");
  ASSERT_EQ(journal.Count(), 2);  // any element name is a command, in order
  EXPECT_EQ(journal.Commands(0).RowsUpdated, 4294967295u);
  EXPECT_EQ(journal.Commands(1).SQLText, "b");

  LoadPlain(journal, "<J><C><Text>select 1\ngo\nselect 2</Text></C></J>");
  EXPECT_EQ(SplitJournalBatches(journal.Commands(0).SQLText), (std::vector<std::string>{"select 1\n", "select 2"}));
  EXPECT_EQ(SplitJournalBatches("a\n GO \nb\nGo\n\ngO"), (std::vector<std::string>{"a\n", "b\n"}));
  EXPECT_EQ(SplitJournalBatches("GOTO 1"), (std::vector<std::string>{"GOTO 1"}));
}

TEST(DBSyncJournal, BadDocumentsFailTheRead) {
  struct Case {
    const char* name;
    std::string xml;
    std::function<void(TDBSyncJournal&, const std::string&)> expect;
  };
  auto raises = [](auto tag) {
    return [](TDBSyncJournal& j, const std::string& xml) { EXPECT_THROW(LoadPlain(j, xml), decltype(tag)); };
  };
  auto notImplemented = [](const char* type) {
    return [type](TDBSyncJournal& j, const std::string& xml) {
      try {
        LoadPlain(j, xml);
        ADD_FAILURE() << "no failure";
      } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(type) + " not implemented", 0), 0u) << e.what();
      }
      // The command before the failure stays; the read failed as a whole.
      EXPECT_EQ(j.Count(), 1);
    };
  };
  const std::string ok = "<C><Text>first</Text></C>";
  const Case cases[] = {
      {"rows -1", "<J><C RowsUpdated=\"-1\"/></J>", raises(ERangeError(""))},
      {"rows 2^32", "<J><C RowsUpdated=\"4294967296\"/></J>", raises(ERangeError(""))},
      {"duration 2^32", "<J><C Duration=\"4294967296\"/></J>", raises(ERangeError(""))},
      {"rows not a number", "<J><C RowsUpdated=\"1e3\"/></J>", raises(EConvertError(""))},
      {"pchar", "<J>" + ok + "<C><Param Type=\"PChar\">x</Param></C></J>", notImplemented("PChar")},
      {"unknown type", "<J>" + ok + "<C><Param Type=\"Word\">1</Param></C></J>", notImplemented("Word")},
      {"no type", "<J>" + ok + "<C><Param>1</Param></C></J>", notImplemented("")},
      {"empty char", "<J><C><Param Type=\"Char\"></Param></C></J>", raises(ERangeError(""))},
      {"integer above 32 bits", "<J><C><Param Type=\"Integer\">2147483648</Param></C></J>", raises(EConvertError(""))},
      {"hexadecimal integer", "<J><C><Param Type=\"Int64\">$10</Param></C></J>", raises(EConvertError(""))},
      {"comma decimal", "<J><C><Param Type=\"Extended\">1,5</Param></C></J>", raises(EConvertError(""))},
      {"boolean word", "<J><C><Param Type=\"Boolean\">yes</Param></C></J>", raises(EConvertError(""))},
      {"bad base64", "<J><C><Param Type=\"BLOB\">AA*A</Param></C></J>", raises(EConvertError(""))},
      {"malformed xml", "<J><C></J>", raises(EDBSyncJournalError(""))},
      {"empty document", "", raises(EDBSyncJournalError(""))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDBSyncJournal journal("", "", "k");
    c.expect(journal, c.xml);
  }
}

TEST(DBSyncJournal, ValuesParseInTheCLocale) {
  struct Case {
    const char* type;
    const char* text;
    std::function<void(const TVarRec&)> check;
  };
  const Case cases[] = {
      {"Boolean", "FALSE", [](const TVarRec& v) { EXPECT_FALSE(v.VBoolean()); }},
      {"Boolean", "0", [](const TVarRec& v) { EXPECT_FALSE(v.VBoolean()); }},
      {"Boolean", "-3", [](const TVarRec& v) { EXPECT_TRUE(v.VBoolean()); }},
      {"Extended", "-0.125", [](const TVarRec& v) { EXPECT_EQ(v.VExtended(), -0.125L); }},
      {"Extended", "1E3", [](const TVarRec& v) { EXPECT_EQ(v.VExtended(), 1000.0L); }},
      {"Currency", "922337203685477.5807", [](const TVarRec& v) { EXPECT_EQ(v.VCurrency().Value, INT64_MAX); }},
      {"Currency", "0.00005", [](const TVarRec& v) { EXPECT_EQ(v.VCurrency().Value, 1); }},
      {"Currency", "7", [](const TVarRec& v) { EXPECT_EQ(v.VCurrency().Value, 70000); }},
      {"Int64", "-9223372036854775808", [](const TVarRec& v) { EXPECT_EQ(v.VInt64(), INT64_MIN); }},
      {"Char", "\xC3\xA9t\xC3\xA9", [](const TVarRec& v) { EXPECT_EQ(v.VWideChar(), u'\u00E9'); }},
      {"String", "  padded  ", [](const TVarRec& v) { EXPECT_EQ(v.VString(), "  padded  "); }},
      {"String", "   ", [](const TVarRec& v) { EXPECT_EQ(v.VString(), "   "); }},    // only blanks, kept
      {"Base64String", "YW", [](const TVarRec& v) { EXPECT_EQ(v.VString(), ""); }},  // under 4 characters
      {"Base64String", " Y W J j\r\n", [](const TVarRec& v) { EXPECT_EQ(v.VString(), "abc"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    TDBSyncJournal journal("", "", "k");
    LoadPlain(journal, std::string("<J><C><Param Type=\"") + c.type + "\">" + c.text + "</Param></C></J>");
    ASSERT_EQ(journal.Commands(0).Params.size(), 1u);
    c.check(journal.Commands(0).Params[0]);
  }
}

TEST(DBSyncJournal, QueryInfoChecksItsNames) {
  std::vector<std::string> names{"a"};
  EXPECT_THROW(TSQLQueryInfo("select ?,?", TArrayOfConst{1, 2}, &names, 0, 0), EAssertionFailed);
  try {
    TSQLQueryInfo("select ?,?", TArrayOfConst{1, 2}, &names, 0, 0);
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()).rfind("1<>2, select ?,?", 0), 0u) << e.what();
  }
  TSQLQueryInfo unnamed("x", TArrayOfConst{1, 2}, nullptr, 0, 0);
  EXPECT_EQ(unnamed.ParamNames, (std::vector<std::string>{"?", "?"}));
}

TEST(DBSyncJournal, ConstructorMakesTheJournalFolder) {
  test::TTempFolder dir("dbsync-journal");
  TDBSyncJournal journal(dir.Path() + "/in", "refs", "k");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/in/refs/Journal"));
}

// --- Archives ---------------------------------------------------------------

std::string Pack(const std::string& content, const std::string& key, T7zMethod method) {
  TStringStream in(content), out;
  Write7zArchive(in, out, "journal.xml", key, method);
  return out.DataString();
}

std::string Unpack(const std::string& archive, const std::string& key, const T7zReadLimits& limits = {}) {
  TStringStream in(archive), out;
  Extract7zFirstItem(in, key, out, limits);
  return out.DataString();
}

TEST(DBSyncArchive, OurArchivesReadBack) {
  std::string big;
  for (int i = 0; i < 30000; ++i)
    big += "<C RowsUpdated=\"1\"><Text>UPDATE T SET A=" + std::to_string(i) + "</Text></C>";
  for (T7zMethod method : {T7zMethod::Lzma, T7zMethod::Lzma2}) {
    for (const std::string& content : {std::string(), std::string("x"), std::string(kEveryType), big}) {
      SCOPED_TRACE(content.size());
      std::string archive = Pack(content, "s\xC3\xA9kret", method);
      EXPECT_EQ(Unpack(archive, "s\xC3\xA9kret"), content);
      if (content.size() > 100) {
        EXPECT_EQ(archive.find(content.substr(0, 40)), std::string::npos);  // encrypted
      }
    }
  }
}

TEST(DBSyncArchive, PackedJournalsReadLikePlainOnes) {
  for (T7zMethod method : {T7zMethod::Lzma, T7zMethod::Lzma2}) {
    TStringStream packed(Pack(kEveryType, "journal key", method));
    TDBSyncJournal journal("", "", "journal key");
    journal.LoadFromStream(packed, true);
    ExpectEveryType(journal);
  }
  TStringStream plainAsPacked(kEveryType);
  TDBSyncJournal journal("", "", "journal key");
  EXPECT_THROW(journal.LoadFromStream(plainAsPacked, true), E7zError);
}

TEST(DBSyncArchive, KeysAreDerivedOncePerPassword) {
  std::string archive = Pack("abc", "cache-me", T7zMethod::Lzma2);
  std::int64_t before = SevenZipKeyDerivations();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Unpack(archive, "cache-me"), "abc");
  EXPECT_EQ(SevenZipKeyDerivations(), before);
}

TEST(DBSyncArchive, DamagedArchivesRaiseOrReadTheSameBytes) {
  const std::string content = kEveryType;
  const std::string archive = Pack(content, "k", T7zMethod::Lzma);
  EXPECT_THROW(Unpack(archive, "wrong"), E7zError);
  for (std::size_t cut = 0; cut < archive.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(Unpack(archive.substr(0, cut), "k"), Exception);
  }
  // A flipped bit anywhere either fails a check or lands where nothing reads
  // it (AES padding): never a different result.
  int unnoticed = 0;
  for (std::size_t at = 0; at < archive.size(); ++at) {
    for (std::uint8_t bit : {0x01, 0x80}) {
      std::string damaged = archive;
      damaged[at] = static_cast<char>(damaged[at] ^ bit);
      try {
        EXPECT_EQ(Unpack(damaged, "k"), content) << "byte " << at;
        ++unnoticed;
      } catch (const Exception&) {
      }
    }
  }
  EXPECT_LT(unnoticed, 64);
}

// A signature header in front of a plain header, with correct CRCs.
std::string ArchiveWithPlainHeader(const std::string& packed, const std::string& header,
                                   std::uint64_t claimedSize = 0) {
  auto le = [](std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  auto crc = [](const std::string& s) {
    return lzma_crc32(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), 0);
  };
  std::string tail = le(packed.size(), 8) + le(claimedSize ? claimedSize : header.size(), 8) + le(crc(header), 4);
  return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + le(crc(tail), 4) + tail + packed + header;
}

TEST(DBSyncArchive, HugeClaimsAreRefusedBeforeAllocating) {
  const T7zReadLimits tight{.MaxCyclesPower = 24, .MaxHeaderSize = 1 << 20, .MaxDecoderMemory = 64 << 20};
  // 2^40 as a 7z number: 0xFC, then five bytes little-endian.
  const std::string terabyte("\xFC\x00\x00\x00\x00\x00\x01", 7);
  const std::string copyFolder = std::string("\x0B\x01\x00\x01\x01\x00", 6);  // one folder, one copy coder
  // An encoded header that claims to unpack to 2^40 bytes.
  std::string encoded =
      std::string("\x17\x06\x00\x01\x09\x04\x00\x07", 8) + copyFolder + "\x0C" + terabyte + std::string("\x00\x00", 2);
  EXPECT_THROW(Unpack(ArchiveWithPlainHeader("abcd", encoded), "k", tight), E7zError);
  // An item that claims 2^40 bytes from four packed ones.
  std::string header = std::string("\x01\x04\x06\x00\x01\x09\x04\x00\x07", 9) + copyFolder + "\x0C" + terabyte +
                       std::string("\x00\x00\x05\x01\x00\x00", 6);
  EXPECT_THROW(Unpack(ArchiveWithPlainHeader("abcd", header), "k", tight), E7zError);
  // A header size of 2^40 in the signature header.
  EXPECT_THROW(Unpack(ArchiveWithPlainHeader("", std::string("\x01\x00", 2), std::uint64_t(1) << 40), "k"), E7zError);
  // Counts that the header bytes cannot hold.
  std::string manyFolders = std::string("\x01\x04\x07\x0B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 13);
  EXPECT_THROW(Unpack(ArchiveWithPlainHeader("", manyFolders), "k"), E7zError);
  // The same layout with honest sizes reads: the checks are not what fails.
  std::string honest = std::string("\x01\x04\x06\x00\x01\x09\x04\x00\x07", 9) + copyFolder + "\x0C\x04" +
                       std::string("\x00\x00\x05\x01\x00\x00", 6);
  EXPECT_EQ(Unpack(ArchiveWithPlainHeader("abcd", honest), "k"), "abcd");
}

// A journal whose item unpacks to more than the bound is refused from its
// header alone: a damaged packed stream gives the same refusal, so nothing
// was decoded or written; under a bound it holds, the same journal reads.
TEST(DBSyncArchive, AJournalBombIsRefusedBeforeItIsUnpacked) {
  std::string body = "<Transaction>";
  while (body.size() < (std::size_t{2} << 20)) body += "<C RowsUpdated=\"1\"><Text>DELETE FROM T</Text></C>";
  body += "</Transaction>";
  const std::string archive = Pack(body, "bomb key", T7zMethod::Lzma2);
  ASSERT_LT(archive.size(), std::size_t{64} << 10);
  std::string damaged = archive;
  damaged[40] = static_cast<char>(damaged[40] ^ 0x55);  // inside the packed item, ahead of the header
  struct Case {
    const char* name;
    const std::string* archive;
    std::int64_t bound;
    const char* error;  // null: it reads
  } cases[] = {
      {"over the bound", &archive, 1 << 20, "more than the 1048576 allowed"},
      {"over the bound and damaged", &damaged, 1 << 20, "more than the 1048576 allowed"},
      {"under the bound", &archive, 4 << 20, nullptr},
      {"under the bound and damaged", &damaged, 4 << 20, "7z: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringStream in(*c.archive);
    TDBSyncJournal journal("", "", "bomb key");
    journal.SetMaxUnpackSize(c.bound);
    if (c.error == nullptr) {
      journal.LoadFromStream(in, true);
      EXPECT_GT(journal.Count(), 1000);
      continue;
    }
    try {
      journal.LoadFromStream(in, true);
      ADD_FAILURE() << "read";
    } catch (const E7zError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(journal.Count(), 0);
  }
}

// The peak of resident memory while f runs, above what was resident when it
// started, in KiB (the kernel's high-water mark, reset first).
std::int64_t PeakGrowthKb(const std::function<void()>& f) {
  auto status = [](const char* key) -> std::int64_t {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
    return -1;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const std::int64_t before = status("VmRSS:");
  // Other threads may touch a few pages between the two reads.
  EXPECT_LT(status("VmHWM:") - before, 1024) << "the high-water mark could not be reset";
  f();
  return status("VmHWM:") - before;
}

// A legitimate journal of 32 MiB, under its bound, is read in a few MiB:
// neither the unpacked document nor its commands are held whole.
TEST(DBSyncArchive, ALargeJournalIsReadInBoundedMemory) {
  test::TTempFolder dir("dbsync-large");
  const std::string plainName = dir.Path() + "/large.xml", packedName = dir.Path() + "/large.7z";
  int written = 0;
  {
    TFileStream plain(plainName, fmCreate);
    std::string piece = "<Transaction OldTransactionGUID=\"{large}\">";
    for (std::int64_t size = 0; size < (std::int64_t{32} << 20); ++written) {
      piece += "<C RowsUpdated=\"1\"><Text>UPDATE T SET A=?</Text><Param Type=\"Integer\">" + std::to_string(written) +
               "</Param><Param Type=\"String\">" + std::string(160, 'a' + written % 26) + "</Param></C>\n";
      if (piece.size() > (1 << 16)) {
        plain.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
        size += static_cast<std::int64_t>(piece.size());
        piece.clear();
      }
    }
    piece += "</Transaction>";
    plain.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
    plain.SetPosition(0);
    TFileStream packed(packedName, fmCreate);
    Write7zArchive(plain, packed, "large.xml", "large key", T7zMethod::Lzma2);
  }
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "packed" : "plain");
    TFileStream file(compressed ? packedName : plainName, fmOpenRead);
    TDBSyncJournal journal("", "", "large key");
    journal.SetMaxUnpackSize(std::int64_t{64} << 20);
    int opened = 0, seen = 0, lastValue = -1;
    const std::int64_t growth = PeakGrowthKb([&] {
      journal.OpenFromStream(file, compressed);
      opened = journal.OpenedCount();
      journal.ForEachCommand([&](const TSQLQueryInfo& command, int index) {
        EXPECT_EQ(index, seen++);
        lastValue = command.Params.at(0).VInteger();
      });
    });
    EXPECT_EQ(journal.OldTransactionGUID(), "{large}");
    EXPECT_EQ(opened, written);
    EXPECT_EQ(seen, written);
    EXPECT_EQ(lastValue, written - 1);
    EXPECT_LT(growth, 16 * 1024) << "KiB at the peak";
  }
}

// The document is read in pieces, so what lies around and between the
// commands is checked as the whole document was.
TEST(DBSyncJournal, DocumentsReadInPiecesKeepTheirShape) {
  struct Case {
    const char* name;
    std::string xml;
    std::vector<std::string> texts;  // empty with malformed
    bool malformed;
  };
  const std::string two = "<C><Text>a</Text></C><C><Text>b</Text></C>";
  const Case cases[] = {
      {"prolog, comments and instructions",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE J [<!ELEMENT J ANY>]><J>" + two +
           "<!-- <C/> --><?pi <C/>?></J>\n<!-- end -->\n",
       {"a", "b"},
       false},
      {"text between commands is no command", "<J>text " + two + " more</J>", {"a", "b"}, false},
      {"markup inside quotes and CDATA",
       "<J><C k=\"x>y\" q='</C>'><Text><![CDATA[<C></J>]]></Text></C></J>",
       {"<C></J>"},
       false},
      {"nested elements of one command",
       "<J><C><X><C><Text>inner</Text></C></X><Text>outer</Text></C></J>",
       {"outer"},
       false},
      {"an empty root", "<J OldTransactionGUID=\"{g}\"/>", {}, false},
      {"a root without an end", "<J>" + two, {}, true},
      {"a command without an end", "<J><C><Text>a</Text></J>", {}, true},
      {"crossed tags", "<J><C><Text>a</C></Text></J>", {}, true},
      {"a second root", "<J>" + two + "</J><J></J>", {}, true},
      {"text after the root", "<J>" + two + "</J>tail", {}, true},
      {"text before the root", "head<J>" + two + "</J>", {}, true},
      {"an unterminated comment", "<J>" + two + "<!-- </J>", {}, true},
      {"a bad attribute", "<J><C RowsUpdated=1/></J>", {}, true},
      {"a bad root attribute", "<J OldTransactionGUID=x>" + two + "</J>", {}, true},
      {"a nameless element", "<J><>" + two + "</></J>", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBSyncJournal journal("", "", "k");
    TStringStream stream(c.xml);
    if (c.malformed) {
      EXPECT_THROW(journal.OpenFromStream(stream, false), EDBSyncJournalError);
      EXPECT_EQ(journal.OpenedCount(), 0);
      continue;
    }
    journal.OpenFromStream(stream, false);
    EXPECT_EQ(journal.OpenedCount(), static_cast<int>(c.texts.size()));
    std::vector<std::string> texts;
    journal.ForEachCommand([&](const TSQLQueryInfo& command, int) { texts.push_back(command.SQLText); });
    EXPECT_EQ(texts, c.texts);
    EXPECT_FALSE(journal.ReadFailed());
  }
}

// An archive whose item was damaged is refused in the first pass, by its
// CRC, before any command is handed over.
TEST(DBSyncArchive, ADamagedItemHandsOverNoCommand) {
  std::string body = "<J>";
  for (int i = 0; i < 2000; ++i) body += "<C><Text>UPDATE T SET A=" + std::to_string(i) + "</Text></C>";
  body += "</J>";
  const std::string archive = Pack(body, "k", T7zMethod::Lzma);
  int refused = 0;
  for (std::size_t at = 32; at < archive.size(); at += 97) {
    std::string damaged = archive;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    TStringStream in(damaged);
    TDBSyncJournal journal("", "", "k");
    try {
      journal.OpenFromStream(in, true);
    } catch (const Exception&) {
      ++refused;
      EXPECT_EQ(journal.OpenedCount(), 0);
      continue;
    }
    // A flip the archive does not notice reads the same commands.
    std::string texts;
    journal.ForEachCommand([&](const TSQLQueryInfo& command, int) { texts += command.SQLText; });
    EXPECT_EQ(texts.size(), std::string("UPDATE T SET A=").size() * 2000 + 6890) << "byte " << at;
  }
  EXPECT_GT(refused, 0);
}

class DBSyncArchivePeer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::Have7zz()) << "7zz (package 7zip, scripts/setup) is needed"; }
  test::TTempFolder dir{"dbsync-7zz"};
};

TEST_F(DBSyncArchivePeer, ArchivesOfThePeerReadLikeOurs) {
  test::WriteFile(dir.File("j.xml"), kEveryType);
  for (const char* method : {"lzma", "lzma2"}) {
    SCOPED_TRACE(method);
    std::string archive = dir.File(std::string(method) + ".7z");
    ASSERT_EQ(test::Run7zz("a -p -mhe=on -m0=" + std::string(method) + " '" + archive + "' '" + dir.File("j.xml") + "'",
                           "peer key"),
              0);
    TFileStream in(archive, fmOpenRead);
    TDBSyncJournal journal("", "", "peer key");
    journal.LoadFromStream(in, true);
    ExpectEveryType(journal);
    TFileStream again(archive, fmOpenRead);
    TDBSyncJournal wrongKey("", "", "peer kez");
    EXPECT_THROW(wrongKey.LoadFromStream(again, true), E7zError);
  }
}

TEST_F(DBSyncArchivePeer, OurArchivesPassThePeersTest) {
  for (T7zMethod method : {T7zMethod::Lzma, T7zMethod::Lzma2}) {
    std::string archive = dir.File(method == T7zMethod::Lzma ? "ours1.dat" : "ours2.dat");
    test::WriteFile(archive, Pack(kEveryType, "our key", method));
    EXPECT_EQ(test::Run7zz("t '" + archive + "'", "our key"), 0);
    EXPECT_NE(test::Run7zz("t '" + archive + "'", "not our key"), 0);
    // Into a folder: with -so the peer takes no password from its input.
    ASSERT_EQ(test::Run7zz("x -y -o'" + dir.File("out") + "' '" + archive + "'", "our key"), 0);
    EXPECT_EQ(test::ReadFile(dir.File("out/journal.xml")), kEveryType);
  }
}

}  // namespace
}  // namespace vq
