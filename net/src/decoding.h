#pragma once
// The acceptance rules every decoder shares.

#include <optional>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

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

// The body of the next nested package when it has the expected tag; else ok is cleared.
inline ByteView nested_body(Reader& reader, std::uint16_t expected) {
  const PackageRef package = reader.package();
  if (!reader.ok() || package.tag != expected) {
    reader.fail();
    return {};
  }
  return package.body;
}

}  // namespace tarvelo::net
