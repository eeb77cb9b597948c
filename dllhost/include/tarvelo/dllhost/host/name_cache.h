#pragma once
// The answers of the by-name object lookups of the DLLs, kept until the objects they point into
// may change or move. A hit costs one pass over the name and a probe of a flat table: DLLs ask for
// objects by name in every frame, so nothing is copied or allocated for a name already asked.
// In the check mode every hit is scanned again and compared with what was kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <emmintrin.h>  // the host's 32-bit build has SSE2

// The Wine build is a shared object that Wine opens: its thread-local values cannot be the
// program's own (local-exec), but still sit in the static block, which costs no call to reach.
#ifdef TARVELO_DLLHOST_WINE
#define TARVELO_DLLHOST_TLS_MODEL "initial-exec"
#else
#define TARVELO_DLLHOST_TLS_MODEL "local-exec"
#endif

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

// The parts of a lookup's key that a by-name callback gets after the DLL handle, in their order
// there.
struct NameAsk {
  std::uint32_t owner = 0;
  std::int32_t type = 0;
  const char16_t* name = nullptr;
  std::int32_t extra = 0;
};

struct NameKey : NameHead {
  std::u16string name;  // compared exactly, letter case included
};

class NameCache {
 public:
  NameCache() = default;
  // Its entries and the callbacks' way to the current cache point into it.
  NameCache(const NameCache&) = delete;
  NameCache& operator=(const NameCache&) = delete;

  // The scan answers the object for the key's owner, type and name.
  template <class Scan>
  void* lookup(DllSession& session, bool check, const NameHead& head, const char16_t* name, Scan scan) {
    if (name == nullptr) return scan();
    if (void* const* kept =
            expected_answer(head.kind, head.dll, NameAsk{head.owner, head.type, name, head.extra}))
      return *kept;
    return lookup_further(session, check, head, name, scan);
  }
  // The common case, small enough to inline into the callback itself: outside the check mode,
  // the name asked after the last one in the frame before. Counted as a hit; null when the
  // lookup must go further. `dll` may be the handle as the DLL gave it: equal to the kept one it
  // is that known record, and any other goes further, where it is checked.
  [[gnu::always_inline]] void* const* expected_answer(std::int32_t kind, const void* dll,
                                                      const NameAsk& ask) {
    return answer_if_expected(hot_, kind, dll, ask);
  }
  // The same in the current cache, whose expected entry two loads reach; without a current cache
  // none is expected.
  [[gnu::always_inline]] static void* const* current_expected_answer(std::int32_t kind, const void* dll,
                                                                     const NameAsk& ask) {
    return answer_if_expected(*current_hot_, kind, dll, ask);
  }
  // The cache that the callbacks ask first, or none. The callbacks come on the thread that made
  // it current; on any other they find none and go the full way.
  static void make_current(NameCache* cache) { current_hot_ = cache ? &cache->hot_ : &NO_HOT; }
  // Forgets every answer; counted when there was one.
  void clear();
  std::size_t size() const { return entries_.size(); }
  // The statistics line.
  void report(DllSession& session) const;

  std::uint64_t hits() const { return hits_ + hot_.quick_hits; }
  // Moves the count of the quick hits, of 32 bits so that a hit adds to one word, into the whole
  // count; the frame handler does so every frame, and no frame comes near 2^32 asks.
  void fold_hits() {
    hits_ += hot_.quick_hits;
    hot_.quick_hits = 0;
  }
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
    if (hot_.expected != &UNMATCHED && matches(index_of(hot_.expected), head, name)) {
      at = index_of(hot_.expected);
    } else {
      // The name is hashed and measured where the DLL keeps it; it is copied only on a miss.
      hash = hash_of(head, name, length);
      at = probe(hash, head, name, length);
      if (at != NONE && hot_.last != nullptr) link(index_of(hot_.last), at);
    }
    if (at != NONE) {
      quick_[at].name = quick_name(name);
      follow(at, check);
      void* const kept = quick_[at].answer;
      ++hits_;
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
  static constexpr std::uint32_t QUICK_KINDS = 0x7FFF;         // 1 to this
  static constexpr std::uint32_t NO_QUICK_MATCH = 0x80000000;  // above every kind
  static constexpr std::uint32_t ALL_UNITS = (1u << SHORT_UNITS) - 1;
  // A cache line an entry on the host, a short name's units at its start and the key's other
  // parts after them. The pointer to the next is set again whenever quick_ moves.
  struct alignas(64) Quick {
    char16_t tail[SHORT_UNITS] = {};  // a short name and its terminator, 0 after it
    std::uint32_t owner = 0;
    std::int32_t type = 0;
    // Where the DLL kept the name when it last asked, if the 32 bytes from there lie in one page:
    // an ask from the same place may read them at once, and only their units then decide.
    // Otherwise UNMATCHED's units, which no DLL is given, so that the ask goes further.
    const char16_t* name = UNMATCHED.tail;
    std::int32_t extra = 0;
    const void* dll = nullptr;
    Quick* next = &UNMATCHED;  // the entry asked after this one last time
    void* answer = nullptr;
    // What the comparison of the name ors into its mask of equal units: a bit for each unit past
    // the name and the kind above them. NO_QUICK_MATCH when the kind or the name does not fit:
    // then only the full lookup finds the entry.
    std::uint32_t seal = NO_QUICK_MATCH;
  };
  static_assert(sizeof(NameAsk) == 16 && offsetof(NameAsk, name) == 8);
  // The hit path's state, which the callbacks reach through one thread-local pointer.
  struct Hot {
    Quick* expected;           // the entry asked after the last one last time, UNMATCHED for none
    std::uint32_t quick_hits;  // since the last fold
    Quick* last;               // the entry of the last hit or miss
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
  // The DLL's kind, of 1 to QUICK_KINDS, and name against the kept ones, for a name at the place
  // kept with them: the 32 bytes from its first unit, compared at once. The bytes past its
  // terminator are read but never decide.
  [[gnu::always_inline]] static bool same_kind_and_name(const Quick& kept, std::int32_t kind,
                                                        const char16_t* name) {
    __m128i low, high;
    // Loads the compiler's checks cannot see: they may read past the DLL's string on purpose.
    __asm__("movdqu (%2), %0\n\tmovdqu 16(%2), %1"
            : "=x"(low), "=x"(high)
            : "r"(name), "m"(*reinterpret_cast<const char(*)[2 * SHORT_UNITS]>(name)));
    const __m128i* const tail = reinterpret_cast<const __m128i*>(kept.tail);
    // A byte for each unit, all ones where it is equal, then a bit for each.
    const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(low, tail[0]), _mm_cmpeq_epi16(high, tail[1]));
    const std::uint32_t units = static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
    return (units | kept.seal) == (ALL_UNITS | static_cast<std::uint32_t>(kind) << SHORT_UNITS);
  }
  static constexpr std::uintptr_t PAGE = 4096;
  // The place to keep for a name asked from `name`: there when 32 bytes from it stay in its page.
  static const char16_t* quick_name(const char16_t* name) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(name);
    return at != 0 && (at & (PAGE - 1)) <= PAGE - 2 * SHORT_UNITS ? name : UNMATCHED.tail;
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
    hot_.last = &quick_[at];
    hot_.expected = check ? &UNMATCHED : hot_.last->next;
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
  // Sets every entry's pointer to the next again after quick_ moved.
  void repoint();
  void place(std::uint32_t hash, std::uint32_t entry);
  void note_difference(DllSession& session, const NameKey& key, void* kept, void* scanned);

  [[gnu::always_inline]] static void* const* answer_if_expected(Hot& hot, std::int32_t kind, const void* dll,
                                                                const NameAsk& ask) {
    // Only these kinds are kept where the quick comparison sees them; a constant at the callbacks.
    if (static_cast<std::uint32_t>(kind) - 1 >= QUICK_KINDS) return nullptr;
    Quick* const kept = hot.expected;
    // The owner, type, the name's place and the extra value in one test; the kind with the name.
    // Each is read on its own: the DLL has just stored them one by one, and a single wide load
    // over those stores waits until they have all reached the cache.
    const std::uintptr_t head =
        (ask.owner ^ kept->owner) | static_cast<std::uint32_t>(ask.type ^ kept->type) |
        (reinterpret_cast<std::uintptr_t>(ask.name) ^ reinterpret_cast<std::uintptr_t>(kept->name)) |
        static_cast<std::uint32_t>(ask.extra ^ kept->extra);
    if (head != 0 || !same_kind_and_name(*kept, kind, ask.name) || kept->dll != dll) [[unlikely]]
      return nullptr;
    hot.expected = kept->next;
    ++hot.quick_hits;
    hot.last = kept;
    return &kept->answer;
  }

  Hot hot_{&UNMATCHED, 0, nullptr};
  std::vector<Entry> entries_;
  std::vector<Quick> quick_;
  std::vector<char16_t> texts_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::uint64_t hits_ = 0;

  // No entry, where one is expected: it answers no ask, so the hit path tests for none only there.
  static Quick UNMATCHED;
  // No cache: nothing is expected, so nothing is written through it.
  static Hot NO_HOT;
  // Local to the program, so that the callbacks reach it in one load without the program's base.
  [[gnu::tls_model(TARVELO_DLLHOST_TLS_MODEL)]] static constinit inline thread_local Hot* current_hot_ =
      &NO_HOT;
};

// Its name's place is its own units, so that even an ask that matches its head reads what it may.
inline NameCache::Quick NameCache::UNMATCHED{
    {}, 0, 0, NameCache::UNMATCHED.tail, 0, nullptr, &NameCache::UNMATCHED, nullptr, NO_QUICK_MATCH};
inline NameCache::Hot NameCache::NO_HOT{&NameCache::UNMATCHED, 0, nullptr};

}  // namespace tarvelo::dllhost
