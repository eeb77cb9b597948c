#pragma once
// The answers of the by-name object lookups of the DLLs, kept until the objects they point into
// may change or move. A hit costs one pass over the name and a probe of a flat table: DLLs ask for
// objects by name in every frame, so nothing is copied or allocated for a name already asked.
// In the check mode every hit is scanned again and compared with what was kept.

#include <cstdint>
#include <string>
#include <vector>

#include <emmintrin.h>  // the host's 32-bit build has SSE2

namespace tarvelo::dllhost {

class DllSession;

// A lookup's key but its name, which is read where the DLL keeps it.
struct NameHead {
  std::uint32_t owner = 0;
  const void* dll = nullptr;  // null for an object lookup and for a DLL handle the host does not know
  std::int32_t kind = 0;      // 1 locomotive, 2 cab, 4 object
  std::int32_t type = 0;
  std::int32_t extra = 0;
  bool operator==(const NameHead&) const = default;
};

struct NameKey : NameHead {
  std::u16string name;  // compared exactly, letter case included
};

class NameCache {
 public:
  // The scan answers the object for the key's owner, type and name.
  template <class Scan>
  void* lookup(DllSession& session, bool check, const NameHead& head, const char16_t* name, Scan scan) {
    if (name == nullptr) return scan();
    if (void* const* kept = expected_answer(head.kind, head.owner, head.dll, head.type, name, head.extra))
      return *kept;
    return lookup_further(session, check, head, name, scan);
  }
  // The common case, small enough to inline into the callback itself: outside the check mode,
  // the name asked after the last one in the frame before. Counted as a hit; null when the
  // lookup must go further. `dll` may be the handle as the DLL gave it: equal to the kept one it
  // is that known record, and any other goes further, where it is checked.
  [[gnu::always_inline]] void* const* expected_answer(std::int32_t kind, std::uint32_t owner, const void* dll,
                                                      std::int32_t type, const char16_t* name,
                                                      std::int32_t extra) {
    Quick* const kept = expected_;
    if (kept == nullptr || name == nullptr) return nullptr;
    // The parts of the head are compared together, so that a hit takes one branch for them, not
    // five.
    const std::uintptr_t differ =
        (kept->owner ^ owner) |
        (reinterpret_cast<std::uintptr_t>(kept->dll) ^ reinterpret_cast<std::uintptr_t>(dll)) |
        static_cast<std::uint32_t>(kept->type ^ type) | static_cast<std::uint32_t>(kept->extra ^ extra) |
        static_cast<std::uint32_t>(kept->kind ^ kind);
    if (differ != 0 || !same_name(*kept, name)) return nullptr;
    last_ = kept;
    expected_ = kept->next;
    ++hits;
    return &kept->answer;
  }
  // Forgets every answer; counted when there was one.
  void clear();
  std::size_t size() const { return entries_.size(); }
  // The statistics line.
  void report(DllSession& session) const;

  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t emptied = 0;
  std::uint64_t rescanned = 0;
  std::uint64_t differed = 0;

 private:
  template <class Scan>
  [[gnu::noinline]] void* lookup_further(DllSession& session, bool check, const NameHead& head,
                                         const char16_t* name, Scan& scan) {
    std::uint32_t at = NONE;
    std::size_t length = 0;
    std::uint32_t hash = 0;
    if (expected_ != nullptr && matches(index_of(expected_), head, name)) {
      at = index_of(expected_);
    } else {
      // The name is hashed and measured where the DLL keeps it; it is copied only on a miss.
      hash = hash_of(head, name, length);
      at = probe(hash, head, name, length);
      if (at != NONE && last_ != nullptr) link(index_of(last_), at);
    }
    if (at != NONE) {
      follow(at, check);
      void* const kept = quick_[at].answer;
      ++hits;
      if (check) {
        ++rescanned;
        void* again = scan();
        if (again != kept) note_difference(session, entries_[at].key, kept, again);
      }
      return kept;
    }
    ++misses;
    void* found = scan();
    insert(hash, head, name, length, found, check);
    return found;
  }

  static constexpr std::uint32_t NONE = 0xFFFFFFFF;

  // The keys in the order they were first asked, beside what the name asked next is compared
  // with; a DLL asks the same names in the same order in every frame, so each entry remembers the
  // one asked after it, which is tried first.
  struct Entry {
    NameKey key;
    std::uint32_t hash = 0;
    std::uint32_t text = 0;  // where the name starts in texts_, followed by its terminator
    std::uint32_t next = NONE;
  };
  static constexpr std::uint32_t SHORT_UNITS = 16;
  // A cache line an entry on the host, a short name's units in it, so that the comparison reads
  // them at fixed places. The pointers are set again whenever quick_ or texts_ move.
  struct alignas(64) Quick {
    char16_t tail[SHORT_UNITS] = {};  // a short name, its terminator in the last place
    std::uint32_t owner = 0;
    const void* dll = nullptr;
    std::int32_t type = 0;
    std::int32_t extra = 0;
    // 0, no lookup's kind, when the kind or the name's length does not fit: then only the full
    // lookup finds the entry.
    std::int16_t kind = 0;
    std::uint16_t units = 0;         // the name's units, its terminator included
    const char16_t* text = nullptr;  // in texts_, for a name of more than SHORT_UNITS units
    Quick* next = nullptr;
    void* answer = nullptr;
  };
  // Open addressing over the entries, at most half full, with the hash beside the index so that a
  // probe touches no entry whose hash differs.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = NONE;
  };

  static std::uint32_t hash_of(const NameHead& head, const char16_t* name, std::size_t& length) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t v :
         {head.owner, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(head.dll)),
          static_cast<std::uint32_t>(head.kind), static_cast<std::uint32_t>(head.type),
          static_cast<std::uint32_t>(head.extra)})
      h = (h ^ v) * 16777619u;
    std::size_t n = 0;
    for (; name[n] != 0; ++n) h = (h ^ name[n]) * 16777619u;
    length = n;
    return h ^ (h >> 15);
  }
  static bool same_head(const NameHead& kept, const NameHead& head) {
    return kept.owner == head.owner && kept.dll == head.dll && kept.kind == head.kind &&
           kept.type == head.type && kept.extra == head.extra;
  }
  // The DLL's name against the kept one's units, the last of them the terminator. Unit by unit
  // from the first, so that nothing past the DLL's terminator is read: a unit is read only after
  // the one before it equalled a kept unit that is not 0 (the end of a shorter name differs too).
  // A short name takes one comparison a unit: the chain is entered at its length and ends at the
  // terminator; a longer one goes in pairs after an odd first unit.
  [[gnu::always_inline]] static bool same_units(const Quick& kept, const char16_t* name) {
    const std::uint32_t units = kept.units;
    if (units > SHORT_UNITS) return same_long_units(kept.text, units, name);
    const char16_t* const end = name + units;
    const char16_t* const tail = kept.tail + SHORT_UNITS;
    switch (units) {
      case 16:
        if (end[-16] != tail[-16]) return false;
        [[fallthrough]];
      case 15:
        if (end[-15] != tail[-15]) return false;
        [[fallthrough]];
      case 14:
        if (end[-14] != tail[-14]) return false;
        [[fallthrough]];
      case 13:
        if (end[-13] != tail[-13]) return false;
        [[fallthrough]];
      case 12:
        if (end[-12] != tail[-12]) return false;
        [[fallthrough]];
      case 11:
        if (end[-11] != tail[-11]) return false;
        [[fallthrough]];
      case 10:
        if (end[-10] != tail[-10]) return false;
        [[fallthrough]];
      case 9:
        if (end[-9] != tail[-9]) return false;
        [[fallthrough]];
      case 8:
        if (end[-8] != tail[-8]) return false;
        [[fallthrough]];
      case 7:
        if (end[-7] != tail[-7]) return false;
        [[fallthrough]];
      case 6:
        if (end[-6] != tail[-6]) return false;
        [[fallthrough]];
      case 5:
        if (end[-5] != tail[-5]) return false;
        [[fallthrough]];
      case 4:
        if (end[-4] != tail[-4]) return false;
        [[fallthrough]];
      case 3:
        if (end[-3] != tail[-3]) return false;
        [[fallthrough]];
      case 2:
        if (end[-2] != tail[-2]) return false;
        [[fallthrough]];
      case 1:
        return end[-1] == tail[-1];
      default:
        return false;
    }
  }
  [[gnu::noinline]] static bool same_units_apart(const Quick& kept, const char16_t* name) {
    return same_units(kept, name);
  }
  // The DLL's name against the kept one.
  [[gnu::always_inline]] static bool same_name(const Quick& kept, const char16_t* name) {
    // A short name as the 32 bytes that end with its kept length, compared at once where they lie
    // in one page: that page holds the name's first unit, so it can be read. The bytes before the
    // name and those past a shorter name's terminator are read but never decide.
    const std::uint32_t units = kept.units;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(name) + 2 * units - 2 * SHORT_UNITS;
    if (units <= SHORT_UNITS && (from & (PAGE - 1)) <= PAGE - 2 * SHORT_UNITS) [[likely]]
      return same_tail(kept.tail, from, units);
    return same_units_apart(kept, name);
  }
  static constexpr std::uintptr_t PAGE = 4096;
  [[gnu::always_inline]] static bool same_tail(const char16_t* kept, std::uintptr_t from,
                                               std::uint32_t units) {
    __m128i low, high;
    // Loads the compiler's checks cannot see: they may read outside the DLL's string on purpose.
    __asm__("movdqu (%2), %0\n\tmovdqu 16(%2), %1"
            : "=x"(low), "=x"(high)
            : "r"(from), "m"(*reinterpret_cast<const char(*)[2 * SHORT_UNITS]>(from)));
    const __m128i* const tail = reinterpret_cast<const __m128i*>(kept);
    const std::uint32_t equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, tail[0]))) |
                                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, tail[1])))
                                    << 16;
    return (~equal & NAME_BYTES[units]) == 0;
  }
  // For a name of n units, the bits of its bytes among the 32 compared: the last 2 n.
  static constexpr std::uint32_t NAME_BYTES[SHORT_UNITS + 1] = {
      0,          0xC0000000, 0xF0000000, 0xFC000000, 0xFF000000, 0xFFC00000,
      0xFFF00000, 0xFFFC0000, 0xFFFF0000, 0xFFFFC000, 0xFFFFF000, 0xFFFFFC00,
      0xFFFFFF00, 0xFFFFFFC0, 0xFFFFFFF0, 0xFFFFFFFC, 0xFFFFFFFF};
  static bool same_long_units(const char16_t* kept, std::uint32_t units, const char16_t* name) {
    if (units & 1) {
      if (*name != *kept) return false;
      ++name, ++kept;
    }
    for (units >>= 1; units != 0; --units, name += 2, kept += 2)
      if (name[0] != kept[0] || name[1] != kept[1]) return false;  // a pair never starts at the end
    return true;
  }
  // One pass over the name, and no hash, with the whole key: for the entry expected next when the
  // quick comparison did not answer. Up to the kept terminator, reading no unit past the DLL's.
  bool matches(std::uint32_t at, const NameHead& head, const char16_t* name) const {
    const Entry& kept = entries_[at];
    if (!same_head(kept.key, head)) return false;
    for (const char16_t* units = texts_.data() + kept.text;; ++units, ++name) {
      if (*name != *units) return false;
      if (*units == 0) return true;
    }
  }
  std::uint32_t index_of(const Quick* q) const { return static_cast<std::uint32_t>(q - quick_.data()); }
  // The entry at is the last one asked; the one asked after it last time is expected next, except
  // in the check mode, where every ask goes the full way.
  void follow(std::uint32_t at, bool check) {
    last_ = &quick_[at];
    expected_ = check ? nullptr : last_->next;
  }
  // The entry `to` is asked after the entry `from`.
  void link(std::uint32_t from, std::uint32_t to) {
    entries_[from].next = to;
    quick_[from].next = &quick_[to];
  }
  std::uint32_t probe(std::uint32_t hash, const NameHead& head, const char16_t* name,
                      std::size_t length) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].entry != NONE; i = (i + 1) & mask) {
      if (slots_[i].hash != hash) continue;
      const NameKey& kept = entries_[slots_[i].entry].key;
      if (same_head(kept, head) && kept.name.size() == length &&
          std::char_traits<char16_t>::compare(kept.name.data(), name, length) == 0)
        return slots_[i].entry;
    }
    return NONE;
  }
  void insert(std::uint32_t hash, const NameHead& head, const char16_t* name, std::size_t length,
              void* answer, bool check);
  // Sets every entry's pointers again after quick_ or texts_ moved.
  void repoint();
  void place(std::uint32_t hash, std::uint32_t entry);
  void note_difference(DllSession& session, const NameKey& key, void* kept, void* scanned);

  std::vector<Entry> entries_;
  std::vector<Quick> quick_;
  std::vector<char16_t> texts_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  Quick* last_ = nullptr;      // the entry of the last hit or miss
  Quick* expected_ = nullptr;  // the entry asked after it last time; none in the check mode
};

}  // namespace tarvelo::dllhost
