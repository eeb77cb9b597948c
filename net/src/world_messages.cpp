/*
 * Converts world state messages, from junctions and signals to power supply, time, pause and text,
 * between values and message bodies. Records have a transfer template that lists their fields in
 * wire order for reading and writing alike. Bare values such as a float or a bool have no record
 * type, so small field lambdas play that part and are passed to both the decoder and the encoder.
 * Phase voltages are a list of lists and can also be read from the middle of a larger body through
 * a Reader.
 */
#include <iterator>

#include "decoding.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {

template <class Io, Is<JunctionRecord> Junction>
void transfer(Io& io, Junction& j) {
  io.u32(j.node);
  io.u32(j.branch);
  io.boolean(j.locked);
}

template <class Io, Is<SignalHeadRecord> Head>
void transfer(Io& io, Head& h) {
  io.u32(h.signal_item);
  io.u16(h.head);
  // The values go out without a count in front, so both sides must agree on how many there are.
  io.f32s(h.values);
}

template <class Io, Is<PieceSupply> Supply>
void transfer(Io& io, Supply& s) {
  io.u32(s.node);
  io.u32(s.piece);
  // The source is signed, so a negative number survives the trip: -2 travels as fe ff.
  io.i16(s.source);
  io.u8(s.keep);
}

template <class Io, Is<SubstationState> Substation>
void transfer(Io& io, Substation& s) {
  io.u32(s.substation);
  io.u32(s.flags);
  io.f32(s.voltage);
  io.u32(s.value);
}

template <class Io, Is<SectionSource> Source>
void transfer(Io& io, Source& s) {
  io.u32(s.section);
  io.i16(s.source);
}

template <class Io, Is<std::vector<PhaseVoltages>> List>
void transfer(Io& io, List& list) {
  // The third argument is the least an item can take: 4 bytes of substation and a 2-byte count of
  // zero voltages. The reader uses it to refuse a count the remaining bytes cannot hold, so it
  // must not exceed the true minimum. An entry with three voltages takes 4 + 2 + 12 = 18 bytes.
  io.list(list, kAnyCount, 4 + 2, [](auto& item, auto& entry) {
    item.u32(entry.substation);
    item.list16(entry.voltages, kAnyCount, 4, [](auto& inner, auto& v) { inner.f32(v); });
  });
}

template <class Io, Is<SubstationLoad> Load>
void transfer(Io& io, Load& l) {
  io.u32(l.substation);
  io.u16(l.phase);
  io.f32(l.load);
  io.f32(l.second);
}

namespace {

constexpr auto time_field = [](auto& io, auto& time) { io.f32(time); };
constexpr auto pause_field = [](auto& io, auto& paused) { io.boolean(paused); };
// The terminator is not needed here, unlike in every other text.
constexpr auto message_field = [](auto& io, auto& text) { io.loose_text32(text); };

}  // namespace

std::optional<JunctionRecord> decode_junction(ByteView body) { return decode_exact<JunctionRecord>(body); }
std::optional<SignalHeadRecord> decode_signal_head(ByteView body) {
  return decode_exact<SignalHeadRecord>(body);
}
std::optional<float> decode_time(ByteView body) { return decode_exact<float>(body, time_field); }
std::optional<bool> decode_pause(ByteView body) { return decode_exact<bool>(body, pause_field); }

std::optional<std::u16string> decode_message(ByteView body) {
  std::optional<std::u16string> text = decode_lenient<std::u16string>(body, message_field);
  // Strips every trailing zero unit, so "hi" with two of them becomes "hi". A zero inside the text
  // stays, and a text of zeros alone becomes an empty string, not nullopt.
  if (text)
    while (!text->empty() && text->back() == u'\0') text->pop_back();
  return text;
}

std::optional<PieceSupply> decode_piece_supply(ByteView body) { return decode_exact<PieceSupply>(body); }
std::optional<SubstationState> decode_substation(ByteView body) {
  return decode_exact<SubstationState>(body);
}
std::optional<SectionSource> decode_section_source(ByteView body) {
  return decode_exact<SectionSource>(body);
}

// Appends to what the list holds.
void read_phase_voltage_list(Reader& r, std::vector<PhaseVoltages>& list) {
  // Reading a list clears its target when the count is refused, so reading straight into the
  // caller's list could lose earlier entries. The caller learns of a failed read from r.
  std::vector<PhaseVoltages> read;
  transfer(r, read);
  list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

std::optional<std::vector<PhaseVoltages>> decode_phase_voltages(ByteView body) {
  return decode_exact<std::vector<PhaseVoltages>>(body);
}

std::optional<SubstationLoad> decode_substation_load(ByteView body) {
  return decode_exact<SubstationLoad>(body);
}

Bytes encode_junction(const JunctionRecord& j) { return encode_record(j); }
Bytes encode_signal_head(const SignalHeadRecord& h) { return encode_record(h); }
Bytes encode_time(float time) { return encode_fields(time, time_field); }
Bytes encode_pause(bool paused) { return encode_fields(paused, pause_field); }
Bytes encode_message(std::u16string_view text) { return encode_fields(text, message_field); }
Bytes encode_piece_supply(const PieceSupply& s) { return encode_record(s); }
Bytes encode_substation(const SubstationState& s) { return encode_record(s); }
Bytes encode_section_source(const SectionSource& s) { return encode_record(s); }
Bytes encode_phase_voltages(const std::vector<PhaseVoltages>& list) { return encode_record(list); }

Bytes encode_substation_load(std::uint32_t substation, std::uint16_t phase, float load, float second) {
  // Members are filled by position. The last two are both floats, so swapping them would still
  // compile.
  return encode_record(SubstationLoad{substation, phase, load, second});
}

}  // namespace tarvelo::net
