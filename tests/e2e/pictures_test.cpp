// Two managers on the demo chain share the picture library: pictures one of
// them makes by dropping bitmap files reach the other with their thumbnails,
// and a picture edited through "Picture Editor" has its thumbnail rebuilt at
// the other; the other reads the stored 8-bit bitmap back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "editmanagers.h"

extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

void PutU16(std::string& out, uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); }
void PutU32(std::string& out, uint32_t v) { PutU16(out, v & 0xFFFF), PutU16(out, v >> 16); }

// An uncompressed bitmap file of width x height at 4 or 8 bits, every pixel
// of palette index (a grey ramp).
std::string BitmapFile(int32_t width, int32_t height, int32_t bits, uint8_t index) {
  const uint32_t colours = 1u << bits;
  const uint32_t stride = ((uint32_t(width) * uint32_t(bits) + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + colours * 4;
  std::string out = "BM";
  PutU32(out, offset + stride * uint32_t(height));
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, 40);
  PutU32(out, uint32_t(width));
  PutU32(out, uint32_t(height));
  PutU16(out, 1);
  PutU16(out, uint16_t(bits));
  for (uint32_t v : {0u, stride * uint32_t(height), 2835u, 2835u, colours, 0u}) PutU32(out, v);
  for (uint32_t i = 0; i < colours; ++i) {
    const char grey = char(i * 255 / (colours - 1));
    out += grey, out += grey, out += grey, out += '\0';
  }
  const uint8_t packed = bits == 4 ? uint8_t(index << 4 | index) : index;
  out += std::string(stride * uint32_t(height), char(packed));
  return out;
}

class PictureManagers : public EditManagers {
 protected:
  PictureManagers() : EditManagers("vqe2epics") {}

  // Asks until the answer starts with prefix; the last answer.
  static std::string AnswerStarting(TChildProcess& station, const std::string& command, const std::string& prefix) {
    std::string answer;
    for (int i = 0; i < 200; ++i) {
      answer = station.Ask(command);
      if (answer.rfind(prefix, 0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return answer;
  }
};

TEST_F(PictureManagers, DroppedPicturesReachTheOtherManagerAndAnEditRebuildsItsThumbnail) {
  std::ofstream(folder_.File("menu.bmp"), std::ios::binary) << BitmapFile(24, 16, 8, 200);
  std::ofstream(folder_.File("logo.bmp"), std::ios::binary) << BitmapFile(10, 10, 4, 3);
  std::ofstream(folder_.File("edited.bmp"), std::ios::binary) << BitmapFile(40, 30, 8, 17);
  auto a = Manager("A");
  auto b = Manager("B");
  for (auto* station : {a.get(), b.get()}) {
    ASSERT_EQ(station->Ask("form TfmImages").rfind("OK", 0), 0u);
    ASSERT_EQ(station->Ask("group 42 1"), "OK");
  }
  // A drops two files on the user's picture list and saves.
  ASSERT_EQ(a->Ask("dropfiles 0 " + folder_.File("menu.bmp") + " " + folder_.File("logo.bmp")), "OK 2");
  ASSERT_EQ(a->Ask("save"), "OK");
  const std::string keyAnswer = a->Ask("thumb menu.bmp");
  ASSERT_EQ(keyAnswer.rfind("OK 43:", 0), 0u) << keyAnswer;
  const std::string key = keyAnswer.substr(3, keyAnswer.find(' ', 3) - 3);
  EXPECT_EQ(key.back(), '0') << "not stretched";

  // B lists both with their own thumbnails under the same key.
  std::string shown = AnswerStarting(*b, "thumb menu.bmp", "OK " + key);
  ASSERT_EQ(shown.rfind("OK " + key + " ", 0), 0u) << shown;
  EXPECT_EQ(AnswerStarting(*b, "thumb logo.bmp", "OK 43:").rfind("OK 43:", 0), 0u);
  EXPECT_EQ(b->Ask("picture menu.bmp"), "OK 24 16 8");
  EXPECT_EQ(b->Ask("picture logo.bmp"), "OK 10 10 4");
  const int madeBefore = std::stoi(b->Ask("thumb menu.bmp").substr(4 + key.size()));
  EXPECT_EQ(b->Ask("thumb menu.bmp"), "OK " + key + " " + std::to_string(madeBefore)) << "kept while unchanged";

  // A edits the menu picture through "Picture Editor" and saves.
  const std::string ident = key.substr(3, key.size() - 4);
  ASSERT_EQ(a->Ask("select " + ident), "OK");
  ASSERT_EQ(a->Ask("editpicture " + folder_.File("edited.bmp")), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");
  EXPECT_EQ(AnswerStarting(*b, "picture menu.bmp", "OK 40"), "OK 40 30 8");
  // B's thumbnail of it was made anew once.
  EXPECT_EQ(b->Ask("thumb menu.bmp"), "OK " + key + " " + std::to_string(madeBefore + 1));
  EXPECT_EQ(b->Ask("thumb menu.bmp"), "OK " + key + " " + std::to_string(madeBefore + 1));

  // A test station reads the stored 8-bit bitmap.
  auto reader = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, StationIni("T", false), 60000);
  ASSERT_EQ(reader->ReadLine().value_or(""), "READY");
  ASSERT_EQ(reader->Ask("login Admin " + password_).rfind("OK 1 ", 0), 0u);
  ASSERT_EQ(reader->Ask("load IMAGENODES").rfind("OK ", 0), 0u);
  EXPECT_EQ(reader->Ask("bitmap IMAGENODES " + ident), "OK 40 30");
}

}  // namespace
}  // namespace vq::test
