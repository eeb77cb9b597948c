/*
 * Recognises the envelope of a SIMIS file from its first bytes and hands back the text inside it.
 * unwrap_simis_text asks classify_simis_text for the kind, copies plain text as it is, refuses
 * binary files and inflates the two compressed forms through inflate_body. A compressed body can
 * itself be binary, which shows only after inflating, so it is checked again there. Plain is also
 * the answer for bytes that match no known header.
 */
#include "tarvelo/formats/text/compressed_simis_text.h"

#include "tarvelo/core/little_endian.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace tarvelo::formats {
namespace {

constexpr std::string_view kCompressed = "SIMISA@F";
constexpr std::string_view kPlainHeader = "SIMISA@@@@@@@@@@";

// Character i of a UTF-16LE text that starts after its byte-order mark; 0 when out of range or
// not an 8-bit character.
char utf16_char(std::string_view bytes, size_t i) {
  const size_t at = 2 + i * 2;
  if (at + 1 >= bytes.size() || bytes[at + 1] != 0) return 0;
  return bytes[at];
}

// A short text fails by itself, because utf16_char gives 0 past the end and that matches no
// letter.
bool utf16_starts_with(std::string_view bytes, std::string_view ascii) {
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (utf16_char(bytes, i) != ascii[i]) return false;
  }
  return true;
}

bool has_bom(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// "JINX0?1b": the body of a binary SIMIS file.
bool is_binary_jinx(std::string_view body) {
  return body.size() >= 8 && body.substr(0, 5) == "JINX0" && body[7] == 'b';
}

// Succeeds only when the zlib stream ends properly and gives exactly the declared number of bytes.
// A failure leaves out empty. The stream must not be a view of out, which is cleared before the
// stream is read.
bool inflate_body(std::string_view stream, uint32_t declared, std::string& out, std::string* error) {
  const auto fail = [&](std::string message) {
    out.clear();
    if (error) *error = std::move(message);
    return false;
  };
  if (declared == 0) return fail("compressed SIMIS file declares no inflated size");
  if (declared > kMaxInflatedSimisText) {
    return fail("compressed SIMIS file declares an inflated size too large to read");
  }
  // The output grows with what the stream really gives, so a false size costs no memory.
  out.clear();
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return fail("zlib cannot start inflating");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  char chunk[1 << 16];
  // The size is checked after each chunk, so out passes declared by at most 65536 bytes before the
  // loop gives up.
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    status = inflate(&zs, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - zs.avail_out);
    if (out.size() > declared) {
      inflateEnd(&zs);
      return fail("compressed SIMIS body is larger than its declared size");
    }
  }
  inflateEnd(&zs);
  // Z_BUF_ERROR here means the input ran out before the end of the stream, so it falls through to
  // the message about a short body.
  if (status != Z_STREAM_END && status != Z_BUF_ERROR) {
    return fail("compressed SIMIS body cannot be inflated (zlib status " + std::to_string(status) + ")");
  }
  if (status != Z_STREAM_END || out.size() != declared) {
    return fail("compressed SIMIS body is smaller than its declared size");
  }
  return true;
}

}  // namespace

SimisTextEnvelope classify_simis_text(std::string_view bytes) {
  if (bytes.substr(0, kCompressed.size()) == kCompressed) return SimisTextEnvelope::Compressed;
  if (has_bom(bytes)) {
    if (utf16_starts_with(bytes, kCompressed)) return SimisTextEnvelope::CompressedUtf16;
    // Index 23 is the 16 header characters plus position 7 in the JINX0 mark, the same letter that
    // is_binary_jinx tests.
    if (utf16_starts_with(bytes, "SIMISA@@@@@@@@@@JINX0") && utf16_char(bytes, 23) == 'b') {
      return SimisTextEnvelope::Binary;
    }
    return SimisTextEnvelope::Plain;
  }
  if (bytes.substr(0, kPlainHeader.size()) == kPlainHeader && is_binary_jinx(bytes.substr(16))) {
    return SimisTextEnvelope::Binary;
  }
  return SimisTextEnvelope::Plain;
}

bool unwrap_simis_text(std::string_view bytes, std::string& out, std::string* error) {
  const auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  switch (classify_simis_text(bytes)) {
    case SimisTextEnvelope::Plain:
      out.assign(bytes);
      return true;
    case SimisTextEnvelope::Binary:
      return fail("binary SIMIS file; only text files can be read");
    case SimisTextEnvelope::Compressed: {
      if (bytes.size() < 16) return fail("truncated compressed SIMIS header");
      if (!inflate_body(bytes.substr(16), core::load_le32(bytes.data() + 8), out, error)) return false;
      if (is_binary_jinx(out)) {
        out.clear();
        return fail("binary SIMIS file; only text files can be read");
      }
      return true;
    }
    case SimisTextEnvelope::CompressedUtf16: {
      if (bytes.size() < 34) return fail("truncated compressed SIMIS header");
      std::string body;
      // The mark takes 2 bytes and the 8 letters 16, which puts the size at 18; the stream starts
      // after 16 characters, at 2 + 32 = 34.
      if (!inflate_body(bytes.substr(34), core::load_le32(bytes.data() + 18), body, error)) return false;
      // The body is UTF-16LE like its envelope; give it its mark so the text conversion sees it.
      if (!has_bom(body)) body.insert(0, "\xFF\xFE", 2);
      // utf16_char skips two bytes, so the mark must be in place before this test.
      if (utf16_starts_with(body, "JINX0") && utf16_char(body, 7) == 'b') {
        return fail("binary SIMIS file; only text files can be read");
      }
      out = std::move(body);
      return true;
    }
  }
  return fail("unrecognised SIMIS envelope");
}

}  // namespace tarvelo::formats
