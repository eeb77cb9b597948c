// Damaged frames, made from the Python coder's, through the splitting, the reader and every
// decoder: bounded in count and time, seeded so that a failure repeats.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>

#include "python_cases.h"
#include "tarvelo/fuzz/net_decoders.h"

namespace tarvelo::net {
namespace {

TEST(NetFuzzLoop, DamagedFramesNeverReadOutsideTheirBytes) {
  const Bytes frames = testing::read_file(testing::python_cases() / "frames.bin");
  const PackageList whole = split_packages(view_of(frames));
  ASSERT_TRUE(whole.error.empty());
  ASSERT_GT(whole.packages.size(), 100u);

  std::mt19937 rng(45);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int accepted = 0, rounds = 0;
  for (; rounds < 4000 && std::chrono::steady_clock::now() < stop; ++rounds) {
    // A few whole frames in a row, then damaged.
    const std::size_t first = pick(whole.packages.size());
    const std::size_t last = std::min(whole.packages.size() - 1, first + pick(4));
    const std::size_t from = whole.packages[first].offset;
    const std::size_t to = whole.packages[last].offset + 6 + whole.packages[last].body.size();
    Bytes input(frames.begin() + std::ptrdiff_t(from), frames.begin() + std::ptrdiff_t(to));
    switch (pick(4)) {
      case 0:
        for (std::size_t i = 0, n = 1 + pick(8); i < n; ++i)
          input[pick(input.size())] ^= std::uint8_t(1 + pick(255));
        break;
      case 1:
        input.resize(pick(input.size()));
        break;
      case 2: {
        // A length or count somewhere becomes an edge or a random value.
        const std::uint32_t values[] = {0, 5, 6, 7, 0x7FFFFFFF, 0xFFFFFFFF, std::uint32_t(rng())};
        const std::uint32_t v = values[pick(std::size(values))];
        if (input.size() >= 4) std::memcpy(input.data() + pick(input.size() - 3), &v, 4);
        break;
      }
      default:
        input.insert(input.begin() + std::ptrdiff_t(pick(input.size() + 1)), std::uint8_t(rng()));
        break;
    }
    // Copied to a buffer of its own size, so that the sanitizer sees any read past it.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), exact.get());
    const ByteView view(exact.get(), input.size());
    accepted += fuzz::decode_stream(view);
    for (std::size_t cut = 0; cut < input.size(); cut += 1 + pick(16))
      fuzz::decode_with_every_decoder(view.subspan(cut));
  }
  EXPECT_GT(rounds, 100);
  EXPECT_GT(accepted, 0);  // the damage leaves some frames whole
}

}  // namespace
}  // namespace tarvelo::net
