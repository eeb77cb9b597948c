#pragma once
// The answers of the by-name object lookups of the DLLs, kept until the objects they point into
// may change or move. A hit costs one pass over the name and a probe of a flat table: DLLs ask for
// objects by name in every frame, so nothing is copied or allocated for a name already asked.
// In the check mode every hit is scanned again and compared with what was kept.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::dllhost {

class DllSession;

// A lookup's key but its name, which is read where the DLL keeps it.
struct NameHead {
  std::uint32_t owner = 0;
  std::uint32_t dll = 0;  // 0 for an object lookup and for a DLL handle the host does not know
  std::int32_t kind = 0;  // 1 locomotive, 2 cab, 4 object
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
    if (void* const* kept = expected_answer(check, head, name)) return *kept;
    return lookup_further(session, check, head, name, scan);
  }
  // The common case, small enough to inline into the callback itself: outside the check mode,
  // the name asked after the last one in the frame before. Counted as a hit; null when the
  // lookup must go further.
  void* const* expected_answer(bool check, const NameHead& head, const char16_t* name) {
    if (expected_ == NONE || check || name == nullptr) return nullptr;
    const Quick& kept = quick_[expected_];
    if (!matches(kept, head, name)) return nullptr;
    follow(expected_);
    ++hits;
    return &kept.answer;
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
    if (expected_ != NONE && matches(quick_[expected_], head, name)) {
      at = expected_;
    } else {
      // The name is hashed and measured where the DLL keeps it; it is copied only on a miss.
      hash = hash_of(head, name, length);
      at = probe(hash, head, name, length);
      if (at != NONE && last_ != NONE) quick_[last_].next = at;
    }
    if (at != NONE) {
      follow(at);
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
    insert(hash, head, name, length, found);
    return found;
  }

  static constexpr std::uint32_t NONE = 0xFFFFFFFF;

  // The keys in the order they were first asked, beside what the name asked next is compared
  // with; a DLL asks the same names in the same order in every frame, so each entry remembers the
  // one asked after it, which is tried first.
  struct Entry {
    NameKey key;
    std::uint32_t hash = 0;
  };
  // 32 bytes an entry, its name kept apart with the others, so that the names asked in a frame
  // fill few cache lines.
  struct Quick {
    std::uint32_t owner = 0;
    std::uint32_t dll = 0;
    std::int32_t type = 0;
    std::int32_t extra = 0;
    std::int32_t kind = 0;
    std::uint32_t text = 0;  // where the name starts in texts_, followed by its terminator
    std::uint32_t next = NONE;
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
    for (std::uint32_t v : {head.owner, head.dll, static_cast<std::uint32_t>(head.kind),
                            static_cast<std::uint32_t>(head.type), static_cast<std::uint32_t>(head.extra)})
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
  // One pass over the name, and no hash: for the entry asked after the last one. Unit by unit
  // up to the kept terminator, so that nothing past the DLL's terminator is read: a unit is read
  // only after the one before it equalled a kept unit that is not 0.
  bool matches(const Quick& kept, const NameHead& head, const char16_t* name) const {
    if (kept.owner != head.owner || kept.dll != head.dll || kept.kind != head.kind ||
        kept.type != head.type || kept.extra != head.extra)
      return false;
    for (const char16_t* units = texts_.data() + kept.text;; ++units, ++name) {
      if (*name != *units) return false;  // the end of a shorter name differs too
      if (*units == 0) return true;
    }
  }
  // The entry at is the last one asked; the one asked after it last time is expected next.
  void follow(std::uint32_t at) {
    last_ = at;
    expected_ = quick_[at].next;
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
              void* answer);
  void place(std::uint32_t hash, std::uint32_t entry);
  void note_difference(DllSession& session, const NameKey& key, void* kept, void* scanned);

  std::vector<Entry> entries_;
  std::vector<Quick> quick_;
  std::vector<char16_t> texts_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::uint32_t last_ = NONE;      // the entry of the last hit or miss
  std::uint32_t expected_ = NONE;  // the entry asked after it last time
};

}  // namespace tarvelo::dllhost
