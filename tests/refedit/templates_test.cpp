// The edit templates' names in tmpl.ini: values kept across deletions and a
// restart, the lowest free value for a new one, at most 32 entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "refedit/views/templates.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

std::vector<std::pair<int, std::string>> Listed(const TEditTemplates& t) {
  std::vector<std::pair<int, std::string>> out;
  for (const TEditTemplate& e : t.Entries()) out.emplace_back(e.Value, e.Name);
  return out;
}

TEST(EditTemplates, DeletedValuesStayFreeAndNamesKeepTheirValuesAfterARestart) {
  TTempFolder temp("vqtmpl");
  const std::string file = temp.File("tmpl.ini");
  // Another section of the file (a template's layout) is left alone.
  std::ofstream(file) << "[Template03_fmRefEdit]\nWidth=10\n";
  TEditTemplates t;
  t.Load(file, "Maria");
  ASSERT_EQ(Listed(t), (std::vector<std::pair<int, std::string>>{{0, "[User: Maria]"}}));
  for (const char* name : {"One", "Two", "Three", "Four"}) t.Add(name);
  ASSERT_TRUE(t.SetCurrent(2));
  EXPECT_TRUE(t.TemplateActive());
  ASSERT_TRUE(t.Delete(2));
  EXPECT_EQ(t.Current(), 0) << "back to the user's own settings";
  ASSERT_TRUE(t.Delete(3));
  EXPECT_FALSE(t.Delete(0)) << "the user's own settings stay";
  EXPECT_FALSE(t.Delete(3)) << "gone already";
  t.Save(file);
  EXPECT_EQ(ReadFile(file),
            "[Template03_fmRefEdit]\nWidth=10\n\n[TEMPLATENAMES]\nTemplate01_=One\nTemplate02_=\nTemplate03_=\n"
            "Template04_=Four\n");

  TEditTemplates restarted;
  restarted.Load(file, "Anna");
  EXPECT_EQ(Listed(restarted),
            (std::vector<std::pair<int, std::string>>{{0, "[User: Anna]"}, {1, "One"}, {4, "Four"}}));
  EXPECT_EQ(restarted.Add("New"), 2) << "the lowest free value";
  EXPECT_FALSE(restarted.SetCurrent(3));
  // Deleting the highest drops its key: it does not come back.
  restarted.Delete(4);
  restarted.Save(file);
  TEditTemplates again;
  again.Load(file, "Anna");
  EXPECT_EQ(Listed(again), (std::vector<std::pair<int, std::string>>{{0, "[User: Anna]"}, {1, "One"}, {2, "New"}}));
  EXPECT_EQ(TEditTemplates::KeyOf(3), "Template03_");
  EXPECT_EQ(TEditTemplates::KeyOf(31), "Template1F_");
}

TEST(EditTemplates, AtMostThirtyTwoEntriesAndAMissingFileGivesNone) {
  TTempFolder temp("vqtmpl");
  TEditTemplates t;
  t.Load(temp.File("missing.ini"), "Ben");
  ASSERT_EQ(t.Entries().size(), 1u);
  for (int i = 1; i < TEditTemplates::kMaxEntries; ++i) ASSERT_EQ(t.Add("t" + std::to_string(i)), i);
  EXPECT_FALSE(t.CanAdd());
  EXPECT_EQ(t.Add("one too many"), -1);
  EXPECT_EQ(t.Entries().size(), 32u);
  // A file with more keys than fit gives no more than 32 entries.
  const std::string file = temp.File("tmpl.ini");
  {
    std::ofstream out(file);
    out << "[TEMPLATENAMES]\n";
    for (int i = 1; i <= 40; ++i) out << TEditTemplates::KeyOf(i) << "=n" << i << "\n";
  }
  t.Load(file, "Ben");
  EXPECT_EQ(t.Entries().size(), 32u);
  EXPECT_EQ(t.Entries().back().Value, 31);
}

}  // namespace
}  // namespace vq::test
