#pragma once
// The fixed frame of the DLL host protocol: the view's size and regions, the header at its start,
// the request codes and the status words. Header-only, so the 32-bit host links nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvelo::dllhost {

inline constexpr std::uint32_t PROTOCOL_VERSION = 10;
inline constexpr std::uint32_t VIEW_SIZE = 8388608;
inline constexpr std::uint32_t PAYLOAD_OFFSET = 4096;
// 4096 bytes less than the room after the header page, so a clamped length never reaches the end.
inline constexpr std::uint32_t MAX_PAYLOAD = 0x7FF000;
inline constexpr char MAGIC[4] = {'T', 'D', 'L', 'H'};
// The host text: at most 1023 units and a 0 unit from the host; a reader stops at 1024.
inline constexpr std::size_t TEXT_UNITS = 1024;

enum class Request : std::uint32_t {
  hello = 1,
  load = 2,
  enter = 3,
  frame = 4,
  can_switch = 5,
  shutdown = 6,
  switch_control = 7,
  layout = 8,
};

inline constexpr std::int32_t STATUS_DONE = 0;
inline constexpr std::int32_t STATUS_FAILED = -1;
inline constexpr std::int32_t STATUS_UNKNOWN_REQUEST = -2;
inline constexpr std::int32_t STATUS_REPLY_TOO_LARGE = -3;
inline constexpr std::int32_t STATUS_PROTOCOL_MISMATCH = -100;

struct ViewHeader {
  char magic[4];
  std::uint32_t version;
  std::uint32_t request;
  std::int32_t status;
  std::uint32_t request_length;
  std::uint32_t reply_length;
  std::uint32_t sequence;
  std::uint32_t reserved;
  char16_t text[TEXT_UNITS];
};
static_assert(sizeof(ViewHeader) == 2080);
static_assert(offsetof(ViewHeader, version) == 4);
static_assert(offsetof(ViewHeader, request) == 8);
static_assert(offsetof(ViewHeader, status) == 12);
static_assert(offsetof(ViewHeader, request_length) == 16);
static_assert(offsetof(ViewHeader, reply_length) == 20);
static_assert(offsetof(ViewHeader, sequence) == 24);
static_assert(offsetof(ViewHeader, text) == 32);

// What the host is calling now, in the spare room after the header, so that the client can name
// the DLL when the host dies or stops answering inside it. The host fills it before each DLL call
// and empties `entry` when the call returns; the client empties it before each request.
inline constexpr std::uint32_t CALL_OFFSET = 2080;
inline constexpr std::size_t CALL_DLL_UNITS = 400;
inline constexpr std::size_t CALL_ENTRY_UNITS = 32;
struct CallRecord {
  char16_t dll[CALL_DLL_UNITS];      // the DLL's path as the host loaded it, ended by a 0 unit
  char16_t entry[CALL_ENTRY_UNITS];  // "Run", "Init (aux)", ...; empty while no DLL is called
};
static_assert(CALL_OFFSET + sizeof(CallRecord) <= PAYLOAD_OFFSET);

inline ViewHeader* view_header(void* view) { return static_cast<ViewHeader*>(view); }
inline std::uint8_t* view_payload(void* view) { return static_cast<std::uint8_t*>(view) + PAYLOAD_OFFSET; }

inline CallRecord* view_call(void* view) {
  return reinterpret_cast<CallRecord*>(static_cast<std::uint8_t*>(view) + CALL_OFFSET);
}

namespace detail {
inline void put_units(char16_t* to, std::size_t room, std::u16string_view text) {
  const std::size_t n = std::min(text.size(), room - 1);
  std::copy_n(text.data(), n, to);
  to[n] = 0;
}
inline std::u16string_view get_units(const char16_t* from, std::size_t room) {
  std::size_t n = 0;
  while (n < room && from[n] != 0) ++n;
  return std::u16string_view(from, n);
}
}  // namespace detail

inline void write_call(CallRecord& c, std::u16string_view dll, std::u16string_view entry) {
  detail::put_units(c.dll, CALL_DLL_UNITS, dll);
  detail::put_units(c.entry, CALL_ENTRY_UNITS, entry);
}
inline void clear_call(CallRecord& c) { c.entry[0] = 0; }
inline std::u16string_view call_dll(const CallRecord& c) { return detail::get_units(c.dll, CALL_DLL_UNITS); }
inline std::u16string_view call_entry(const CallRecord& c) {
  return detail::get_units(c.entry, CALL_ENTRY_UNITS);
}

// The client's header of one request, written once its payload is in place.
inline void write_request_header(ViewHeader& h, Request code, std::uint32_t request_length,
                                 std::uint32_t sequence) {
  std::memcpy(h.magic, MAGIC, sizeof h.magic);
  h.version = PROTOCOL_VERSION;
  h.request = static_cast<std::uint32_t>(code);
  h.status = 0;
  h.request_length = request_length;
  h.reply_length = 0;
  h.sequence = sequence;
  h.text[0] = 0;
}

inline bool request_header_valid(const ViewHeader& h) {
  return std::memcmp(h.magic, MAGIC, sizeof h.magic) == 0 && h.version == PROTOCOL_VERSION;
}

// The host's answer: status, reply length, and at most 1023 units of its text and a 0 unit.
inline void write_reply_header(ViewHeader& h, std::int32_t status, std::uint32_t reply_length,
                               std::u16string_view text) {
  h.status = status;
  h.reply_length = reply_length;
  const std::size_t n = std::min(text.size(), TEXT_UNITS - 1);
  std::copy_n(text.data(), n, h.text);
  h.text[n] = 0;
}

// The host's text up to its first 0 unit; all 1024 units when it has none.
inline std::u16string_view host_text(const ViewHeader& h) {
  std::size_t n = 0;
  while (n < TEXT_UNITS && h.text[n] != 0) ++n;
  return std::u16string_view(h.text, n);
}

}  // namespace tarvelo::dllhost
