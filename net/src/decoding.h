#pragma once
// The acceptance rules every decoder shares, and the encoders and decoders of records whose
// fields one transfer(io, record) lists for the Writer and the Reader alike.

#include <concepts>
#include <optional>
#include <type_traits>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

// A transfer's record: the Reader's to fill or the Writer's to read.
template <class T, class Record>
concept Is = std::same_as<std::remove_const_t<T>, Record>;

// The record when `read` consumed the body exactly.
template <class Record, class Read>
std::optional<Record> decode_exact(ByteView body, Read read) {
  Reader reader(body);
  Record record{};
  read(reader, record);
  if (!reader.finished()) return std::nullopt;
  return record;
}

// The record when `read` could read all its fields, whatever follows them.
template <class Record, class Read>
std::optional<Record> decode_lenient(ByteView body, Read read) {
  Reader reader(body);
  Record record{};
  read(reader, record);
  if (!reader.ok()) return std::nullopt;
  return record;
}

template <class Record>
std::optional<Record> decode_exact(ByteView body) {
  return decode_exact<Record>(body, [](Reader& r, Record& record) { transfer(r, record); });
}

template <class Record>
std::optional<Record> decode_lenient(ByteView body) {
  return decode_lenient<Record>(body, [](Reader& r, Record& record) { transfer(r, record); });
}

// The body that `write` gives of the value.
template <class Value, class Write>
Bytes encode_fields(const Value& value, Write write, std::size_t expected = 0) {
  Writer w(expected);
  write(w, value);
  return w.take();
}

template <class Record>
Bytes encode_record(const Record& record, std::size_t expected = 0) {
  return encode_fields(
      record, [](Writer& w, const Record& r) { transfer(w, r); }, expected);
}

// A body of one u32, which a train's bodies also begin with.
inline constexpr auto one_u32 = [](auto& io, auto& value) { io.u32(value); };

}  // namespace tarvelo::net
