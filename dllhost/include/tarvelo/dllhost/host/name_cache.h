#pragma once
// The answers of the by-name object lookups of the DLLs, kept until the objects they point into
// may change or move. A hit costs one probe of the map: the key of the lookup is rebuilt in place.
// In the check mode every hit is scanned again and compared with what was kept.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tarvelo::dllhost {

class DllSession;

struct NameKey {
  std::uint32_t owner = 0;
  std::uint32_t dll = 0;  // 0 for an object lookup and for a DLL handle the host does not know
  std::int32_t kind = 0;  // 1 locomotive, 2 cab, 4 object
  std::int32_t type = 0;
  std::int32_t extra = 0;
  std::u16string name;  // compared exactly, letter case included
  bool operator==(const NameKey&) const = default;
};

struct NameKeyHash {
  std::size_t operator()(const NameKey& k) const;
};

class NameCache {
 public:
  // The scan answers the object for the key's owner, type and name.
  template <class Scan>
  void* lookup(DllSession& session, bool check, const NameKey& head, const char16_t* name, Scan scan) {
    if (name == nullptr) return scan();
    key_.owner = head.owner;
    key_.dll = head.dll;
    key_.kind = head.kind;
    key_.type = head.type;
    key_.extra = head.extra;
    key_.name.assign(name);
    if (const auto it = entries_.find(key_); it != entries_.end()) {
      ++hits;
      if (check) {
        ++rescanned;
        void* again = scan();
        if (again != it->second) note_difference(session, it->second, again);
      }
      return it->second;
    }
    ++misses;
    void* found = scan();
    entries_.emplace(key_, found);
    return found;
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
  void note_difference(DllSession& session, void* kept, void* scanned);

  std::unordered_map<NameKey, void*, NameKeyHash> entries_;
  NameKey key_;
};

}  // namespace tarvelo::dllhost
