/*
 * Cuts image levels into 4x4 blocks and encodes them on several threads. The rows of blocks of all
 * levels go into one list, and each worker takes the next index from an atomic counter until the
 * list is used up. No two rows share output bytes, so the workers need no lock. The rows point
 * into the caller's surfaces, which must stay in place until the call returns.
 */
#include "dxt1_surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "tarvelo/ace_tool/dxt1_encoder.h"

namespace tarvelo::tools {
namespace {

// Rows of blocks below this many blocks per worker are not worth a thread's start.
constexpr std::uint64_t kBlocksPerThread = 2048;

struct BlockRow {
  const Dxt1Surface* surface;
  std::uint32_t row;
};

void encode_row(const BlockRow& job, bool transparency) {
  const Dxt1Surface& s = *job.surface;
  const std::uint32_t bw = (s.width + 3) / 4;
  std::uint8_t* out = s.out + std::size_t(job.row) * bw * 8;
  std::uint8_t block[64];
  const bool inside_rows = job.row * 4 + 3 < s.height;
  for (std::uint32_t bx = 0; bx < bw; ++bx) {
    // Edge blocks repeat the last column and row of the level.
    if (inside_rows && bx * 4 + 3 < s.width) {
      for (std::uint32_t py = 0; py < 4; ++py)
        std::memcpy(&block[py * 16], s.pixels + (std::size_t(job.row * 4 + py) * s.width + bx * 4) * 4, 16);
    } else {
      for (std::uint32_t py = 0; py < 4; ++py) {
        // With width 6, the second block reads columns 4, 5, 5, 5.
        const std::uint32_t y = std::min(job.row * 4 + py, s.height - 1);
        for (std::uint32_t px = 0; px < 4; ++px) {
          const std::uint32_t x = std::min(bx * 4 + px, s.width - 1);
          std::memcpy(&block[(py * 4 + px) * 4], s.pixels + (std::size_t(y) * s.width + x) * 4, 4);
        }
      }
    }
    const std::uint64_t v = encode_dxt1_block(block, transparency);
    // Lowest byte first, which puts the two end points ahead of the indices.
    for (int i = 0; i < 8; ++i) out[bx * 8 + i] = std::uint8_t(v >> (8 * i));
  }
}

}  // namespace

void encode_dxt1_surfaces(const std::vector<Dxt1Surface>& surfaces, bool transparency, unsigned threads) {
  std::vector<BlockRow> rows;
  std::uint64_t blocks = 0;
  for (const Dxt1Surface& s : surfaces) {
    const std::uint32_t bh = (s.height + 3) / 4;
    for (std::uint32_t r = 0; r < bh; ++r) rows.push_back({&s, r});
    blocks += std::uint64_t(bh) * ((s.width + 3) / 4);
  }
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // A 256x256 level has 4096 blocks, so at most 4096 / 2048 + 1 = 3 threads are used. An empty
  // list gives 0, and work() then returns at once.
  threads = unsigned(std::min<std::uint64_t>({threads, rows.size(), blocks / kBlocksPerThread + 1}));

  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < rows.size(); i = next.fetch_add(1))
      encode_row(rows[i], transparency);
  };
  std::vector<std::thread> workers;
  // Starts at 1 because the calling thread does a share of the work itself.
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
}

}  // namespace tarvelo::tools
