/*
 * Stores the answers of lookups by name and reports how well that worked. An answer has one index
 * in both entries_ and quick_, and slots_ leads from a hash to that index. insert adds to all of
 * them, keeps the chain of next links and the hot_ state right when the arrays move, and doubles
 * the slots in time. clear drops everything together, since the parts refer to each other.
 */
#include "tarvelo/dllhost/host/name_cache.h"

#include <algorithm>
#include <cstdint>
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
  // Pads to eight digits: "1234" becomes "00001234". The min keeps the unsigned subtraction from
  // wrapping.
  return std::u16string(8 - std::min<std::size_t>(8, digits.size()), u'0') + digits;
}

// Counters are written as unsigned decimal of 64 bits.
std::u16string count_text(std::uint64_t v) { return ascii(std::to_string(v)); }

}  // namespace

void NameCache::clear() {
  // Clearing an empty cache does nothing, so it does not count as an emptying in the report.
  if (entries_.empty()) return;
  entries_.clear();
  quick_.clear();
  texts_.clear();
  for (Slot& slot : slots_) slot = Slot{};
  // Both pointers may lead into quick_, whose records are gone now.
  hot_.last = nullptr;
  hot_.expected = &UNMATCHED;
  ++emptied;
}

// Linear probing from the hash's low bits: with 8 slots, hash 13 starts at slot 5. The mask needs
// a slot count that is a power of two, and the loop needs a free slot to end, which insert
// provides by keeping at most half of them used.
void NameCache::place(std::uint32_t hash, std::uint32_t entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry != NONE) i = (i + 1) & mask;
  slots_[i] = {hash, entry};
}

// The links in entries_ are indexes and survive a move of the array; the pointers in quick_ do not
// and are made anew from them.
void NameCache::repoint() {
  for (std::size_t i = 0; i < quick_.size(); ++i)
    quick_[i].next = entries_[i].next == NONE ? &UNMATCHED : &quick_[entries_[i].next];
}

void NameCache::insert(std::uint32_t hash, const NameHead& head, const char16_t* name, std::size_t length,
                       void* answer, bool check) {
  const std::uint32_t at = static_cast<std::uint32_t>(entries_.size());
  // Kept as an index, because the emplace_back on quick_ below may move the record that hot_.last
  // points to.
  const std::uint32_t last = hot_.last != nullptr ? index_of(hot_.last) : NONE;
  // A full vector moves its elements at the next emplace_back, so this must be asked before it.
  const bool moves = quick_.size() == quick_.capacity();
  Entry& entry = entries_.emplace_back();
  static_cast<NameHead&>(entry.key) = head;
  entry.key.name.assign(name, length);
  entry.hash = hash;
  // An offset rather than a pointer, since texts_ may move as it grows. It is taken before the
  // name and its closing zero are appended.
  entry.text = static_cast<std::uint32_t>(texts_.size());
  texts_.insert(texts_.end(), name, name + length);
  texts_.push_back(0);
  Quick& quick = quick_.emplace_back();
  quick.owner = head.owner;
  quick.dll = head.dll;
  quick.type = head.type;
  quick.extra = head.extra;
  if (head.kind > 0 && static_cast<std::uint32_t>(head.kind) <= QUICK_KINDS && length < SHORT_UNITS) {
    std::copy(name, name + length, quick.tail);
    // The low bits up to and including position `length` are clear and those above are set: a name
    // of 3 units clears bits 0 to 3. The kind sits above these bits.
    quick.seal = ((ALL_UNITS << (length + 1)) & ALL_UNITS) | static_cast<std::uint32_t>(head.kind)
                                                                 << SHORT_UNITS;
  }
  quick.name = quick_name(name);
  quick.answer = answer;
  if (moves) repoint();
  if (last != NONE) link(last, at);
  follow(at, check);
  // Doubling places every entry again, the new one included, so only the other branch places it by
  // itself. With 16 slots, the ninth entry makes 18 > 16 and brings 32 slots.
  if (2 * entries_.size() > slots_.size()) {
    slots_.assign(slots_.size() * 2, Slot{});
    for (std::uint32_t e = 0; e < entries_.size(); ++e) place(entries_[e].hash, e);
  } else {
    place(hash, at);
  }
}

void NameCache::note_difference(DllSession& session, const NameKey& key, void* kept, void* scanned) {
  // Later differences are still counted for the report, but add no line.
  if (++differed > MOST_DIFFERENCE_LINES) return;
  std::u16string line = u"name cache: " + signed_decimal(key.kind) + u"/" + signed_decimal(key.type) + u" '" +
                        key.name + u"' of " + pointer_text(reinterpret_cast<void*>(key.owner)) + u": kept " +
                        pointer_text(kept) + u", the scan " + pointer_text(scanned);
  if (line.size() > LINE_UNITS) line.resize(LINE_UNITS);
  session.append_text(line);
}

void NameCache::report(DllSession& session) const {
  std::map<std::tuple<std::int32_t, std::int32_t, std::u16string>, std::vector<void*>> groups;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const NameKey& key = entries_[i].key;
    // The owner is left out of the key, so the same name asked of different owners falls into one
    // group.
    groups[{key.kind, key.type, key.name}].push_back(quick_[i].answer);
  }
  std::uint64_t several = 0, largest = 0, distinct = 0;
  for (const auto& [name, answers] : groups) {
    if (answers.size() < 2) continue;
    ++several;
    largest = std::max<std::uint64_t>(largest, answers.size());
    std::vector<void*> found;
    for (void* a : answers)
      if (a != nullptr) found.push_back(a);
    std::sort(found.begin(), found.end());
    // After sorting, equal pointers are neighbours. Null answers were left out: A, B and null
    // count as distinct, A, A and B do not.
    if (std::adjacent_find(found.begin(), found.end()) == found.end()) ++distinct;
  }
  session.append_text(u"name cache: " + count_text(hits()) + u" hits, " + count_text(misses) + u" misses, " +
                      count_text(entries_.size()) + u" entries, emptied " + count_text(emptied) +
                      u" times; checked " + count_text(rescanned) + u", " + count_text(differed) +
                      u" differed; " + count_text(several) + u" names asked by several owners (up to " +
                      count_text(largest) + u"), " + count_text(distinct) +
                      u" of them an object of its own for each");
}

}  // namespace tarvelo::dllhost
