#include "world_label_keys.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {
namespace {

constexpr std::uint64_t fnv_basis = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

// The cell index of a coordinate, saturated, so a position far off or not a number still gives one.
std::uint64_t cell_of(float c) {
  const double cell = std::floor(double(c) * 4.0);
  const std::int64_t u = std::isnan(cell)  ? 0
                         : cell >= 9.2e18  ? INT64_MAX
                         : cell <= -9.2e18 ? INT64_MIN
                                           : std::int64_t(cell);
  return std::uint64_t(u);
}

constexpr std::uint64_t fnv_step(std::uint64_t h, std::uint64_t byte) { return (h ^ byte) * fnv_prime; }

// A step's xor moves h by an amount that h's low byte alone sets, and that byte alone sets the low
// byte of the step's result; so five steps over fixed bytes take h to h p^5 + t[h & 0xFF].
struct SignBytes {
  std::uint64_t prime5 = 1;
  std::uint64_t zeros[256] = {};  // five 0x00 bytes
  std::uint64_t ones[256] = {};   // five 0xFF bytes
};

constexpr SignBytes make_sign_bytes() {
  SignBytes t;
  for (int i = 0; i < 5; ++i) t.prime5 *= fnv_prime;
  for (std::uint64_t low = 0; low < 256; ++low) {
    std::uint64_t zeros = low, ones = low;
    for (int i = 0; i < 5; ++i) {
      zeros = fnv_step(zeros, 0x00);
      ones = fnv_step(ones, 0xFF);
    }
    t.zeros[low] = zeros - low * t.prime5;
    t.ones[low] = ones - low * t.prime5;
  }
  return t;
}

constexpr SignBytes sign_bytes = make_sign_bytes();

// FNV-1a of the eight bytes of a coordinate's cell, lowest first. Within a million metres the
// cell's upper five bytes only repeat its sign, and they go in one table step.
std::uint64_t cell_hash(float c) {
  if (std::fabs(c) < 1048576.0f) {
    const float scaled = c * 4.0f;  // exact
    std::int32_t cell = std::int32_t(scaled);
    cell -= float(cell) > scaled;  // truncated towards zero, so down once more below it
    const auto u = std::uint32_t(cell);
    std::uint64_t h = fnv_step(fnv_step(fnv_step(fnv_basis, u & 0xFF), (u >> 8) & 0xFF), (u >> 16) & 0xFF);
    return h * sign_bytes.prime5 + (cell < 0 ? sign_bytes.ones : sign_bytes.zeros)[h & 0xFF];
  }
  const std::uint64_t u = cell_of(c);
  std::uint64_t h = fnv_basis;
  for (int shift = 0; shift < 64; shift += 8) h = fnv_step(h, (u >> shift) & 0xFF);
  return h;
}

// Mixes the quarter-metre cells of the position into the text's hash.
std::uint64_t with_cells(std::uint64_t text_hash, const glm::vec3& position) {
  const std::uint64_t hx = cell_hash(position.x), hy = cell_hash(position.y), hz = cell_hash(position.z);
  return hz ^ ((hy ^ ((hx ^ (text_hash * 1000003ull)) * 1000003ull)) * 1000003ull);
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= fnv_prime;
  }
  return hash;
}

std::uint64_t label_key(const WorldLabel& label) {
  if (label.key != 0) return label.key;
  return with_cells(fnv1a64(label.text), label.position);
}

void label_keys(const WorldLabel* const* labels, size_t count, std::uint64_t* keys) {
  size_t first = 0;
  for (; first + 4 <= count; first += 4) {
    const WorldLabel& a = *labels[first];
    const WorldLabel& b = *labels[first + 1];
    const WorldLabel& c = *labels[first + 2];
    const WorldLabel& d = *labels[first + 3];
    const auto* ta = reinterpret_cast<const unsigned char*>(a.text.data());
    const auto* tb = reinterpret_cast<const unsigned char*>(b.text.data());
    const auto* tc = reinterpret_cast<const unsigned char*>(c.text.data());
    const auto* td = reinterpret_cast<const unsigned char*>(d.text.data());
    const size_t common = std::min({a.text.size(), b.text.size(), c.text.size(), d.text.size()});
    // The texts' shared length in lock step, in registers, then each one's rest.
    std::uint64_t ha = fnv_basis, hb = fnv_basis, hc = fnv_basis, hd = fnv_basis;
    for (size_t i = 0; i < common; ++i) {
      ha = (ha ^ ta[i]) * fnv_prime;
      hb = (hb ^ tb[i]) * fnv_prime;
      hc = (hc ^ tc[i]) * fnv_prime;
      hd = (hd ^ td[i]) * fnv_prime;
    }
    auto finish = [common](const WorldLabel& label, std::uint64_t h) {
      return label.key != 0
                 ? label.key
                 : with_cells(fnv1a64(std::string_view(label.text).substr(common), h), label.position);
    };
    keys[first] = finish(a, ha);
    keys[first + 1] = finish(b, hb);
    keys[first + 2] = finish(c, hc);
    keys[first + 3] = finish(d, hd);
  }
  for (; first < count; ++first) keys[first] = label_key(*labels[first]);
}

}  // namespace tarvelo::viewer
