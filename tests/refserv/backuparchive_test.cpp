// The backup file's reader against what a damaged or hostile file may hold,
// and against what the system's tar makes of the writer's files.
#include "refserv/backuparchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Gzip(const std::string& raw) {
  TTempFolder folder("vqgzip");
  const std::string file = folder.File("helper.gz");
  gzFile gz = gzopen(file.c_str(), "wb");
  gzwrite(gz, raw.data(), static_cast<unsigned>(raw.size()));
  gzclose(gz);
  return ReadAll(file);
}

std::string Gunzip(const std::string& file) {
  gzFile gz = gzopen(file.c_str(), "rb");
  std::string out;
  char buffer[65536];
  for (int n; (n = gzread(gz, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(gz);
  return out;
}

// A ustar header for name (typeflag, size) with a correct checksum.
std::string Header(const std::string& name, char type, std::size_t size) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  std::snprintf(&h[100], 8, "%07o", 0600);
  std::snprintf(&h[124], 12, "%011zo", size);
  h[156] = type;
  h.replace(257, 6, std::string("ustar\0", 6));
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
  std::snprintf(&h[148], 8, "%06o", sum);
  return h;
}

std::string Member(const std::string& name, const std::string& content, char type = '0') {
  return Header(name, type, content.size()) + content + std::string((512 - content.size() % 512) % 512, '\0');
}

const std::string kEnd(1024, '\0');

class BackupArchive : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, const std::string& content) {
    const std::string file = folder_.File(name);
    WriteAll(file, content);
    return file;
  }
  std::string Archive(const std::vector<std::pair<std::string, std::string>>& members) {
    const std::string file = folder_.File("a.tgz");
    TBackupArchiveWriter writer(file, 6);
    for (const auto& [name, content] : members) writer.AddFile(name, Source("src-" + std::to_string(++n_), content));
    writer.Finish();
    return file;
  }
  std::string Out() {
    const std::string out = folder_.File("out" + std::to_string(++n_));
    std::filesystem::create_directory(out);
    return out;
  }
  TTempFolder folder_;
  int n_ = 0;
};

TEST_F(BackupArchive, WhatTheWriterWritesReadsBackAndTheSystemTarAgrees) {
  const std::string big(700000, 'q');
  const std::string file = Archive({{"refs/vq7.sqlite", big}, {"settings/s.ini", "[A]\nB=1\n"}, {"log/empty.log", ""}});
  const std::string out = Out();
  const auto members = ExtractBackupArchive(file, out, 1 << 30);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].Name, "refs/vq7.sqlite");
  EXPECT_EQ(ReadAll(members[0].File), big);
  EXPECT_EQ(ReadAll(members[1].File), "[A]\nB=1\n");
  EXPECT_EQ(members[2].Size, 0u);
  FILE* tar = popen(("tar -tvzf '" + file + "'").c_str(), "r");
  std::string listing;
  char line[512];
  while (fgets(line, sizeof line, tar)) listing += line;
  EXPECT_EQ(pclose(tar), 0) << listing;
  EXPECT_NE(listing.find("700000"), std::string::npos) << listing;
  EXPECT_NE(listing.find("settings/s.ini"), std::string::npos) << listing;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(BackupArchive, MemberNamesStayInsideTheirFolder) {
  const struct {
    const char* name;
    bool allowed;
  } cases[] = {
      {"refs/vq7.sqlite", true}, {"users.ini", true}, {"a/b/c", false},
      {"../x", false},           {"refs/..", false},  {"./x", false},
      {"/etc/passwd", false},    {"refs/", false},    {"a b", false},
      {"refs\\x", false},        {"", false},         {"x%y", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsArchiveMemberName(c.name), c.allowed) << c.name;
  EXPECT_EQ(IsArchiveMemberName(std::string(99, 'a')), true);
  EXPECT_EQ(IsArchiveMemberName(std::string(100, 'a')), false);
  EXPECT_THROW(Archive({{"../escape", "x"}}), EWriteError);
}

TEST_F(BackupArchive, ADamagedOrHostileFileRaisesAndNamesTheFault) {
  const std::string sound = Member("refs/db", "hello") + kEnd;
  std::string badSum = sound;
  badSum[0] = 'R';  // the name changes under the stored checksum
  std::string badSize = Member("refs/db", "hello");
  badSize.replace(124, 11, "0000000zzzz");
  const struct {
    const char* label;
    std::string gz;
    const char* fault;
  } cases[] = {
      {"sound", Gzip(sound), nullptr},
      {"no end blocks", Gzip(Member("refs/db", "hello")), "truncated"},
      {"cut in content", Gzip(Header("refs/db", '0', 5000) + std::string(100, 'x')), "truncated"},
      {"checksum", Gzip(badSum), "checksum"},
      {"size field", Gzip(badSize), "checksum"},
      {"parent folder", Gzip(Member("../db", "x") + kEnd), "not allowed"},
      {"absolute", Gzip(Member("/tmp/db", "x") + kEnd), "not allowed"},
      {"symbolic link", Gzip(Member("refs/link", "", '2') + kEnd), "not a regular file"},
      {"folder", Gzip(Member("refs", "", '5') + kEnd), "not a regular file"},
      {"twice", Gzip(Member("refs/db", "a") + Member("refs/db", "b") + kEnd), "twice"},
      {"flattened alike", Gzip(Member("refs/db", "a") + Member("refs_db", "b") + kEnd), "twice"},
      {"too large", Gzip(Member("refs/db", std::string(20000, 'x')) + kEnd), "more than"},
      {"junk after", Gzip(sound + "junk"), "after the end"},
      {"not gzip", std::string(2048, 'x'), ""},
      {"empty", std::string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Source("case.tgz", c.gz);
    if (c.fault == nullptr) {
      EXPECT_EQ(ExtractBackupArchive(file, Out(), 10000).size(), 1u);
      continue;
    }
    try {
      ExtractBackupArchive(file, Out(), 10000);
      ADD_FAILURE() << "read without a fault";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
    }
  }
}

TEST_F(BackupArchive, AnyCutOfARealArchiveIsRefused) {
  const std::string file = Archive({{"refs/vq7.sqlite", std::string(300000, 'd')}, {"settings/s.ini", "[A]"}});
  const std::string bytes = ReadAll(file);
  // Every cut of the compressed file: the gzip trailer carries the length and CRC.
  for (std::size_t keep :
       {std::size_t(0), std::size_t(10), bytes.size() / 3, bytes.size() / 2, bytes.size() - 8, bytes.size() - 1}) {
    SCOPED_TRACE(keep);
    const std::string cut = Source("cut.tgz", bytes.substr(0, keep));
    EXPECT_THROW(ExtractBackupArchive(cut, Out(), 1 << 30), EReadError);
  }
  // A flipped byte of the content fails the CRC.
  std::string raw = Gunzip(file);
  raw[1000] ^= 1;
  EXPECT_THROW(ExtractBackupArchive(
                   Source("flip.tgz", Gzip(raw).substr(0, Gzip(raw).size() - 8) + bytes.substr(bytes.size() - 8)),
                   Out(), 1 << 30),
               EReadError);
}

}  // namespace
}  // namespace vq::test
