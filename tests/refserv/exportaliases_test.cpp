// The resource container the manager sends with an export and the column
// comments the server reads from it: a folder packed and read back, updates
// by entry name, bytes from the network that are no container, and alias
// texts in their several line forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "refs/server/rescontainer.h"
#include "refserv/refservexportaliases.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& file, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string U32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  return out;
}

TEST(ResourceContainer, AFolderIsPackedInNameOrderAndReadBack) {
  TTempFolder temp("vqrescontainer");
  Write(temp.File("set/MVQ7Aliases"), "Name=Item name\n");
  Write(temp.File("set/sub/AVQ7Aliases"), std::string("bytes\0with nul", 14));
  Write(temp.File("set/empty"), "");
  const std::string container = temp.File("manVQ7Aliases.VQ7bak");
  EXPECT_EQ(BuildFolderContainer(temp.File("set"), container), 3);
  const std::vector<TContainerEntry> entries = ReadResourceContainer(Bytes(container));
  std::vector<std::string> names;
  for (const TContainerEntry& e : entries) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"NAME0000", "DATA0000", "NAME0001", "DATA0001", "NAME0002", "DATA0002"}));
  const std::vector<TContainerFile> files = ContainerFiles(entries);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Path, "MVQ7Aliases");
  EXPECT_EQ(files[0].Data, "Name=Item name\n");
  EXPECT_EQ(files[1].Path, "empty");
  EXPECT_EQ(files[1].Data, "");
  EXPECT_EQ(files[2].Path, "sub/AVQ7Aliases");
  EXPECT_EQ(files[2].Data, std::string("bytes\0with nul", 14));

  // An update replaces an entry of the same name and keeps the others.
  AddContainerEntries(container, {{"data0001", "new"}, {"NAME0003", "orphan"}});
  const std::vector<TContainerFile> updated = ContainerFiles(ReadResourceContainer(Bytes(container)));
  ASSERT_EQ(updated.size(), 3u) << "a name without its data is no file";
  EXPECT_EQ(updated[1].Data, "new");
  // An update of something that is no container leaves it as it was.
  Write(temp.File("other"), "not a container");
  EXPECT_THROW(AddContainerEntries(temp.File("other"), {{"NAME0000", "x"}}), EConvertError);
  EXPECT_EQ(Bytes(temp.File("other")), "not a container");
  EXPECT_THROW(AddContainerEntries(temp.File("missing"), {{"NAME0000", "x"}}), EFOpenError);
}

TEST(ResourceContainer, AFileThatCanNotBeReadIsLeftOutAndNumberingGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TTempFolder temp("vqrescontainer");
  Write(temp.File("set/A"), "a");
  Write(temp.File("set/B"), "b");
  Write(temp.File("set/C"), "c");
  std::filesystem::permissions(temp.File("set/B"), std::filesystem::perms::none);
  EXPECT_EQ(BuildFolderContainer(temp.File("set"), temp.File("c.bin")), 2);
  const std::vector<TContainerFile> files = ContainerFiles(ReadResourceContainer(Bytes(temp.File("c.bin"))));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Path, "A");
  EXPECT_EQ(files[1].Path, "C");
}

TEST(ResourceContainer, BytesThatAreNoContainerAreRefused) {
  const std::string empty = EmptyResourceContainer();
  const std::string one = empty + U32(8) + "NAME0000" + U32(1) + "x";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"another file", "MZ\x90\x00\x03\x00\x00\x00 and more"},
      {"a cut length", empty + "\x08\x00"},
      {"an empty name", empty + U32(0) + U32(0)},
      {"a name too long", empty + U32(100000) + std::string(100000, 'N') + U32(0)},
      {"a name past the end", empty + U32(8) + "NAME"},
      {"data past the end", empty + U32(8) + "NAME0000" + U32(0xFFFFFFF0u) + "abc"},
      {"a cut second entry", one + U32(8)},
  };
  for (const auto& c : cases) EXPECT_THROW(ReadResourceContainer(c.bytes), EConvertError) << c.what;
  EXPECT_EQ(ReadResourceContainer(one).size(), 1u);
  EXPECT_TRUE(ReadResourceContainer(empty).empty());
  EXPECT_THROW(ReadResourceContainer(one + one.substr(empty.size()), 1), EConvertError) << "too many entries";
}

TEST(ExportDescriptions, AliasTextsBecomeColumnComments) {
  const std::string text =
      "Code=Code\n"
      "[Main=Main data]//What every item has\n"
      "Name=Item name//shown first\n"
      "Hidden HIDDEN=Kept anyway\n"
      "Comment READONLY=Free text, HIDDEN\n"
      "Price^TMenuItem=Price of the dish\n"
      "NoCaption\n"
      "Empty=\n"
      "=nameless\n"
      "name=Item name again\n";
  std::vector<std::string> got;
  for (const TColumnComment& c : AliasTextComments(text, "MENUITEMS"))
    got.push_back(c.Table + "." + c.Column + "=" + c.Text);
  EXPECT_EQ(got, (std::vector<std::string>{"MENUITEMS.Code=Code", "MENUITEMS.Name=Item name again",
                                           "MENUITEMS.Hidden=Kept anyway", "MENUITEMS.Comment=Free text",
                                           "MENUITEMS.Price=Price of the dish"}));
}

TEST(ExportDescriptions, TheMainLanguageWinsAndOtherSetsNameTheirTable) {
  TTempFolder temp("vqexportdesc");
  Write(temp.File("set/MVQ7Aliases"), "Name=Main name\n");
  Write(temp.File("set/AVQ7Aliases"), "Name=Alternative name\nCode=Alternative code\n");
  Write(temp.File("set/ACHECKS"), "SUM=Check total\n");
  Write(temp.File("set/XOTHER"), "Name=ignored\n");
  Write(temp.File("set/sub/MDEEP"), "Name=ignored\n");
  BuildFolderContainer(temp.File("set"), temp.File("c.bin"));
  std::vector<std::string> got;
  for (const TColumnComment& c : DescriptionContainerComments(Bytes(temp.File("c.bin"))))
    got.push_back(c.Table + "." + c.Column + "=" + c.Text);
  EXPECT_EQ(got, (std::vector<std::string>{"CHECKS.SUM=Check total", ".Name=Main name"}));
  EXPECT_THROW(DescriptionContainerComments("junk"), EConvertError);

  const struct {
    const char* destination;
    const char* name;
  } uploads[] = {
      {"%TEMP%\\srvVQ7Aliases.VQ7bak", kReferenceDescriptions},
      {"%temp%\\SRVCHKALIASES.vq7bak", kCheckTableDescriptions},
      {"%TEMP%\\..\\srvVQ7Aliases.VQ7bak", ""},
      {"%DB%\\backup.VQ7BAK", ""},
      {"srvVQ7Aliases.VQ7bak", ""},
      {"%TEMP%\\srvVQ7Aliases.VQ7bak/../../x", ""},
  };
  for (const auto& u : uploads) EXPECT_EQ(ExportDescriptionUploadName(u.destination), u.name) << u.destination;
}

}  // namespace
}  // namespace vq::test
