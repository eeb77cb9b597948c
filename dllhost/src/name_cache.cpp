#include "tarvelo/dllhost/host/name_cache.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::uint64_t MOST_DIFFERENCE_LINES = 5;
constexpr std::size_t LINE_UNITS = 95;  // what a 96-unit buffer holds

std::u16string pointer_text(const void* p) {
  std::u16string digits = hex_digits(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
  return std::u16string(8 - std::min<std::size_t>(8, digits.size()), u'0') + digits;
}

// Counters are written as unsigned decimal of 64 bits.
std::u16string count_text(std::uint64_t v) { return ascii(std::to_string(v)); }

}  // namespace

std::size_t NameKeyHash::operator()(const NameKey& k) const {
  std::size_t h = std::hash<std::u16string>{}(k.name);
  for (std::uint32_t v : {k.owner, k.dll, static_cast<std::uint32_t>(k.kind),
                          static_cast<std::uint32_t>(k.type), static_cast<std::uint32_t>(k.extra)})
    h = h * 1000003u ^ v;
  return h;
}

void NameCache::clear() {
  if (entries_.empty()) return;
  entries_.clear();
  ++emptied;
}

void NameCache::note_difference(DllSession& session, void* kept, void* scanned) {
  if (++differed > MOST_DIFFERENCE_LINES) return;
  std::u16string line = u"name cache: " + signed_decimal(key_.kind) + u"/" + signed_decimal(key_.type) +
                        u" '" + key_.name + u"' of " + pointer_text(reinterpret_cast<void*>(key_.owner)) +
                        u": kept " + pointer_text(kept) + u", the scan " + pointer_text(scanned);
  if (line.size() > LINE_UNITS) line.resize(LINE_UNITS);
  session.append_text(line);
}

void NameCache::report(DllSession& session) const {
  std::map<std::tuple<std::int32_t, std::int32_t, std::u16string>, std::vector<void*>> groups;
  for (const auto& [key, answer] : entries_) groups[{key.kind, key.type, key.name}].push_back(answer);
  std::uint64_t several = 0, largest = 0, distinct = 0;
  for (const auto& [name, answers] : groups) {
    if (answers.size() < 2) continue;
    ++several;
    largest = std::max<std::uint64_t>(largest, answers.size());
    std::vector<void*> found;
    for (void* a : answers)
      if (a != nullptr) found.push_back(a);
    std::sort(found.begin(), found.end());
    if (std::adjacent_find(found.begin(), found.end()) == found.end()) ++distinct;
  }
  session.append_text(u"name cache: " + count_text(hits) + u" hits, " + count_text(misses) + u" misses, " +
                      count_text(entries_.size()) + u" entries, emptied " + count_text(emptied) +
                      u" times; checked " + count_text(rescanned) + u", " + count_text(differed) +
                      u" differed; " + count_text(several) + u" names asked by several owners (up to " +
                      count_text(largest) + u"), " + count_text(distinct) +
                      u" of them an object of its own for each");
}

}  // namespace tarvelo::dllhost
