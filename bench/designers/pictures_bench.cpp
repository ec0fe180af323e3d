#include <benchmark/benchmark.h>

#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/imagesform.h"
#include "domain/halls/imagelists.h"
#include "kernel/programcontext.h"

namespace vq {
namespace {

constexpr int kPictures = 2000;

// 2,000 pictures of 64 x 48 at 8 bits, each of its own colour.
std::vector<std::unique_ptr<TImageNode>> LibraryPictures() {
  std::vector<std::unique_ptr<TImageNode>> nodes;
  for (int i = 0; i < kPictures; ++i) {
    TIndexedRaster raster(64, 48, 8);
    raster.Fill(uint8_t(i % 256));
    auto node = std::make_unique<TImageNode>(1000 + i);
    node->SetImage(WriteBitmap(raster));
    node->SetStretch(i % 2 == 1);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// The first showing of every picture's thumbnail in the picture library
// window: key, look-up, both sizes made and kept under the key.
void BM_PictureList(benchmark::State& state) {
  TUnattendedProgram program;
  const auto nodes = LibraryPictures();
  std::map<std::string, int> named;
  FindNamedImageHook.Set([&named](const std::string& key) {
    auto it = named.find(key);
    return it == named.end() ? -1 : it->second;
  });
  SetNamedImageHook.Set([&named](const std::string& key, const QImage&, const QImage&) {
    return named.emplace(key, int(named.size())).first->second;
  });
  TfmImages window(ProgramDialogs());
  for (auto _ : state) {
    named.clear();
    for (const auto& node : nodes) benchmark::DoNotOptimize(window.Policies().Rows->GetItemImageName(node.get()));
  }
  FindNamedImageHook.Reset();
  SetNamedImageHook.Reset();
  TImagesNotifier::Free();
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PictureList)->Unit(benchmark::kMillisecond);

// The same bitmaps decoded by QImage and scaled to 16 and 32 pixels.
void BM_PictureListBaseline(benchmark::State& state) {
  const auto nodes = LibraryPictures();
  for (auto _ : state) {
    for (const auto& node : nodes) {
      const std::string& bytes = node->GetImage();
      const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
      benchmark::DoNotOptimize(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation).bits());
      benchmark::DoNotOptimize(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation).bits());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PictureListBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
