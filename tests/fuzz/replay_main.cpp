// Drives the fuzz target without libFuzzer, for compilers that lack it: every
// seed file as it is, then a fixed number of deterministic mutations of the
// seeds (bit flips, cuts, overwritten length fields, random tails). A crash or
// a sanitizer report fails the run; refusals are what the target expects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string Mutate(std::string input, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  switch (rng() % 5) {
    case 0:  // flip one bit
      if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << (rng() % 8));
      break;
    case 1:  // cut short
      input.resize(pick(input.size() + 1));
      break;
    case 2:  // a large or negative 32-bit length somewhere
      if (input.size() >= 4) {
        const size_t at = pick(input.size() - 3);
        const uint32_t value = (rng() % 2) ? 0x7FFFFFF0u : 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i) input[at + size_t(i)] = static_cast<char>(value >> (8 * i));
      }
      break;
    case 3:  // random tail
      for (size_t n = pick(64); n > 0; --n) input.push_back(static_cast<char>(rng()));
      break;
    default:  // overwrite a run of bytes
      for (size_t n = pick(8) + 1; n > 0 && !input.empty(); --n) input[pick(input.size())] = static_cast<char>(rng());
      break;
  }
  return input;
}

}  // namespace

// Arguments: the seed folder and the number of mutated inputs.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR MUTATIONS\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }
  for (const std::string& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  const long mutations = std::strtol(argv[2], nullptr, 10);
  std::mt19937 rng(20261213);
  for (long i = 0; i < mutations; ++i) {
    std::string input = seeds[size_t(rng() % seeds.size())];
    for (unsigned rounds = 1 + rng() % 3; rounds > 0; --rounds) input = Mutate(std::move(input), rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu seeds and %ld mutated inputs read without a crash\n", seeds.size(), mutations);
  return 0;
}
