#include <cstring>

#include "decoding.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {

std::optional<JunctionRecord> decode_junction(ByteView body) {
  return decode_exact<JunctionRecord>(body, [](Reader& r, JunctionRecord& j) {
    j.node = r.u32();
    j.branch = r.u32();
    j.locked = r.boolean();
  });
}

std::optional<SignalHeadRecord> decode_signal_head(ByteView body) {
  return decode_exact<SignalHeadRecord>(body, [](Reader& r, SignalHeadRecord& h) {
    h.signal_item = r.u32();
    h.head = r.u16();
    for (float& v : h.values) v = r.f32();
  });
}

std::optional<float> decode_time(ByteView body) {
  return decode_exact<float>(body, [](Reader& r, float& t) { t = r.f32(); });
}

std::optional<bool> decode_pause(ByteView body) {
  return decode_exact<bool>(body, [](Reader& r, bool& p) { p = r.boolean(); });
}

std::optional<std::u16string> decode_message(ByteView body) {
  // The terminator is not needed here, unlike in every other text.
  return decode_lenient<std::u16string>(body, [](Reader& r, std::u16string& text) {
    const std::uint32_t count = r.u32();
    const ByteView units = r.bytes(2 * std::size_t(count));
    if (!r.ok()) return;
    text.resize(count);
    std::memcpy(text.data(), units.data(), units.size());
    while (!text.empty() && text.back() == u'\0') text.pop_back();
  });
}

std::optional<PieceSupply> decode_piece_supply(ByteView body) {
  return decode_exact<PieceSupply>(body, [](Reader& r, PieceSupply& s) {
    s.node = r.u32();
    s.piece = r.u32();
    s.source = static_cast<std::int16_t>(r.u16());
    s.keep = r.u8();
  });
}

std::optional<SubstationState> decode_substation(ByteView body) {
  return decode_exact<SubstationState>(body, [](Reader& r, SubstationState& s) {
    s.substation = r.u32();
    s.flags = r.u32();
    s.voltage = r.f32();
    s.value = r.u32();
  });
}

std::optional<SectionSource> decode_section_source(ByteView body) {
  return decode_exact<SectionSource>(body, [](Reader& r, SectionSource& s) {
    s.section = r.u32();
    s.source = static_cast<std::int16_t>(r.u16());
  });
}

void read_phase_voltage_list(Reader& r, std::vector<PhaseVoltages>& list) {
  const std::uint32_t count = r.u32();
  if (!r.can_hold(count, 4 + 2)) return;
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    PhaseVoltages entry;
    entry.substation = r.u32();
    const std::uint16_t n = r.u16();
    if (!r.can_hold(n, 4)) return;
    entry.voltages.resize(n);
    for (float& v : entry.voltages) v = r.f32();
    list.push_back(std::move(entry));
  }
}

std::optional<std::vector<PhaseVoltages>> decode_phase_voltages(ByteView body) {
  return decode_exact<std::vector<PhaseVoltages>>(body, read_phase_voltage_list);
}

std::optional<SubstationLoad> decode_substation_load(ByteView body) {
  return decode_exact<SubstationLoad>(body, [](Reader& r, SubstationLoad& l) {
    l.substation = r.u32();
    l.phase = r.u16();
    l.load = r.f32();
    l.second = r.f32();
  });
}

Bytes encode_junction(const JunctionRecord& j) {
  Writer w;
  w.u32(j.node);
  w.u32(j.branch);
  w.boolean(j.locked);
  return w.take();
}

Bytes encode_signal_head(const SignalHeadRecord& h) {
  Writer w;
  w.u32(h.signal_item);
  w.u16(h.head);
  for (float v : h.values) w.f32(v);
  return w.take();
}

Bytes encode_time(float time) {
  Writer w;
  w.f32(time);
  return w.take();
}

Bytes encode_pause(bool paused) {
  Writer w;
  w.boolean(paused);
  return w.take();
}

Bytes encode_message(std::u16string_view text) {
  Writer w;
  w.text32(text);
  return w.take();
}

Bytes encode_piece_supply(const PieceSupply& s) {
  Writer w;
  w.u32(s.node);
  w.u32(s.piece);
  w.u16(static_cast<std::uint16_t>(s.source));
  w.u8(s.keep);
  return w.take();
}

Bytes encode_substation(const SubstationState& s) {
  Writer w;
  w.u32(s.substation);
  w.u32(s.flags);
  w.f32(s.voltage);
  w.u32(s.value);
  return w.take();
}

Bytes encode_section_source(const SectionSource& s) {
  Writer w;
  w.u32(s.section);
  w.u16(static_cast<std::uint16_t>(s.source));
  return w.take();
}

Bytes encode_phase_voltages(const std::vector<PhaseVoltages>& list) {
  Writer w;
  w.u32(static_cast<std::uint32_t>(list.size()));
  for (const PhaseVoltages& entry : list) {
    w.u32(entry.substation);
    w.u16(static_cast<std::uint16_t>(entry.voltages.size()));
    for (float v : entry.voltages) w.f32(v);
  }
  return w.take();
}

Bytes encode_substation_load(std::uint32_t substation, std::uint16_t phase, float load, float second) {
  Writer w;
  w.u32(substation);
  w.u16(phase);
  w.f32(load);
  w.f32(second);
  return w.take();
}

}  // namespace tarvelo::net
