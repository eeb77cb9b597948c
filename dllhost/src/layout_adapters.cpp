#include "tarvelo/dllhost/host/layout_adapters.h"

#include <cstring>

#include "dll_session_impl.h"

namespace tarvelo::dllhost {

namespace {

struct Range {
  std::uint32_t begin, end;
  std::uint32_t size() const { return end > begin ? end - begin : 0; }
};

constexpr std::uint32_t NEVER_WRITTEN_BACK = 12;  // the object's own head stays the host's

// The ranges of the host's LOCO object that make up the copy of adapter kind k.
std::vector<Range> loco_ranges(std::uint32_t kind, std::uint32_t length) {
  if (kind == 1) return {{0, 384}, {388, 476}, {480, length}};
  return {{0, 384}, {388, length}};
}

constexpr Range CABIN_RANGES[] = {{0, 136}, {140, static_cast<std::uint32_t>(CABIN_SIZE)}};

}  // namespace

std::uint32_t loco_length(const UnitRecord& unit) {
  switch (unit.settings.engine_kind) {
    case KIND_ELECTRIC:
      return 520;
    case KIND_DIESEL:
      return 516;
    default:
      return 388;
  }
}

std::uint8_t* adapt_loco(DllSession& session, UnitRecord& unit, const DllRecord* dll) {
  if (dll == nullptr || (dll->loco_adapter != 1 && dll->loco_adapter != 2)) return unit.loco;
  const std::uint32_t kind = dll->loco_adapter;
  LayoutCopy& copy = unit.copies[kind - 1];
  if (copy.built) return copy.loco;
  std::uint32_t at = 0;
  for (const Range& r : loco_ranges(kind, loco_length(unit))) {
    std::memcpy(copy.loco + at, unit.loco + r.begin, r.size());
    at += r.size();
  }
  copy.built = true;
  session.note_write_back(unit, kind);
  return copy.loco;
}

std::uint8_t* adapt_cabin(DllSession& session, UnitRecord& unit, const DllRecord* dll) {
  if (!unit.has_cab()) return nullptr;
  if (dll == nullptr || dll->cabin_adapter != 1) return unit.cabin;
  LayoutCopy& copy = unit.copies[CABIN_COPY_SLOT];
  if (copy.built) return copy.cabin;
  std::uint32_t at = 0;
  for (const Range& r : CABIN_RANGES) {
    std::memcpy(copy.cabin + at, unit.cabin + r.begin, r.size());
    at += r.size();
  }
  copy.built = true;
  session.note_write_back(unit, CABIN_COPY_KIND);
  return copy.cabin;
}

void DllSession::note_write_back(UnitRecord& unit, std::uint32_t kind) {
  impl_->write_backs.emplace_back(&unit, kind);
}

std::size_t DllSession::pending_write_backs() const { return impl_->write_backs.size(); }

void DllSession::write_back_adapted() {
  for (const auto& [unit, kind] : impl_->write_backs) {
    const bool cabin = kind == CABIN_COPY_KIND;
    LayoutCopy& copy = unit->copies[cabin ? CABIN_COPY_SLOT : kind - 1];
    if (!copy.built) continue;
    std::uint8_t* object = cabin ? unit->cabin : unit->loco;
    const std::uint8_t* from = cabin ? copy.cabin : copy.loco;
    std::uint32_t at = 0;
    for (Range r : cabin ? std::vector<Range>(std::begin(CABIN_RANGES), std::end(CABIN_RANGES))
                         : loco_ranges(kind, loco_length(*unit))) {
      const std::uint32_t size = r.size();
      // Skip what lies in the head of the object.
      const std::uint32_t skip =
          r.begin < NEVER_WRITTEN_BACK ? std::min(size, NEVER_WRITTEN_BACK - r.begin) : 0;
      std::memcpy(object + r.begin + skip, from + at + skip, size - skip);
      at += size;
    }
    copy.built = false;
  }
  impl_->write_backs.clear();
}

}  // namespace tarvelo::dllhost
