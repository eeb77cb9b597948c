/*
 * Recognises the wrapper around an ACE texture, gets at its body and picks a decoder for it.
 * probe_ace_envelope tells compressed from uncompressed input and reads the header where it can,
 * inflating no more than those 24 bytes. decode_ace starts from that probe and inflates the whole
 * body or points past the 16-byte prefix. It then reads the header again from the body and bounds
 * the dimensions before decoding. Failures found here come back as an error text in the result.
 */
#include "ace_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/whole_inflate.h"

namespace tarvelo::formats {
namespace {

AceDecodeResult fail(std::string message) {
  AceDecodeResult result;
  result.error = std::move(message);
  return result;
}

// zlib cannot expand deflate data by more than about 1032:1; a declared size beyond that
// cannot be met, so it must not size a buffer.
constexpr std::uint64_t kMaxInflateRatio = 1032;

constexpr std::size_t kHeaderBytes = 24;

// The header's six words from the first bytes the zlib stream at `data` gives; false when it does
// not give that many.
bool inflate_header(const std::uint8_t* data, std::size_t size, std::uint8_t (&header)[kHeaderBytes]) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  // avail_in can be narrower than size_t; the cap at 2^30 keeps the cast exact.
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  z.next_out = header;
  z.avail_out = kHeaderBytes;
  int status = Z_OK;
  while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_SYNC_FLUSH);
  // Judged by the output and not by the status: a stream that ends right at byte 24 reports
  // Z_STREAM_END yet fills the header.
  const bool whole = z.avail_out == 0;
  inflateEnd(&z);
  return whole;
}

// Does no length check; both callers make sure of 24 bytes first.
void take_header(AceEnvelope& envelope, const std::uint8_t* header) {
  envelope.version = core::load_le32(header);
  envelope.options = core::load_le32(header + 4);
  envelope.width = core::load_le32(header + 8);
  envelope.height = core::load_le32(header + 12);
  envelope.format_code = core::load_le32(header + 16);
  envelope.channels = core::load_le32(header + 20);
  envelope.has_header = true;
}

}  // namespace

AceEnvelope probe_ace_envelope(const std::uint8_t* data, std::size_t size) {
  AceEnvelope envelope;
  // The size is tested before memcmp, so short or empty input is not read past its end.
  if (size >= 8 && std::memcmp(data, "SIMISA@F", 8) == 0) {
    if (size >= 16) {
      // The kind stays Compressed even when the header cannot be inflated, so decode_ace goes on
      // to the body and reports its own error.
      envelope.kind = AceEnvelopeKind::Compressed;
      envelope.has_inflated_size = true;
      envelope.inflated_size = core::load_le32(data + 8);
      std::uint8_t header[kHeaderBytes];
      if (inflate_header(data + 16, size - 16, header)) {
        take_header(envelope, header);
        envelope.note = "Compressed SIMIS ACE; its header read from the zlib stream at byte 16.";
      } else {
        envelope.note = "Compressed SIMIS ACE whose zlib stream at byte 16 gives no whole header.";
      }
    } else {
      envelope.note = "Truncated compressed ACE envelope.";
    }
    return envelope;
  }
  if (size >= 16 && std::memcmp(data, "SIMISA@@@@@@@@@@", 16) == 0) {
    // 40 is the 16-byte prefix plus the 24-byte header.
    if (size >= 40) {
      envelope.kind = AceEnvelopeKind::Uncompressed;
      take_header(envelope, data + 16);
      envelope.note = "Uncompressed ACE with a fixed header; pixel data was not interpreted.";
    } else {
      envelope.note = "Truncated uncompressed ACE header.";
    }
    return envelope;
  }
  envelope.note = "Unrecognised ACE envelope.";
  return envelope;
}

AceDecodeResult decode_ace(const std::uint8_t* data, std::size_t size) {
  const AceEnvelope envelope = probe_ace_envelope(data, size);
  if (envelope.kind == AceEnvelopeKind::Invalid) return fail("Unrecognised ACE envelope.");

  AceBytes inflated;
  AceBody body;
  if (envelope.kind == AceEnvelopeKind::Compressed) {
    if (envelope.inflated_size == 0) return fail("Compressed ACE has no valid declared inflated size.");
    // Cannot wrap, as the probe sets Compressed only from 16 bytes up.
    const std::uint64_t input = size - 16;
    // Must come before the resize: with 100 input bytes, a declared size above 100 * 1032 + 64 =
    // 103264 is refused before memory is taken.
    if (std::uint64_t(envelope.inflated_size) > input * kMaxInflateRatio + 64)
      return fail("Inflated ACE body size does not match the SIMIS envelope.");
    inflated.resize(envelope.inflated_size);
    if (!core::inflate_whole(core::DeflateWrapper::zlib, data + 16, input, inflated.data(),
                             inflated.size())) {
      // When inflate_whole returns false, zlib's own uncompress runs over the same buffer and
      // supplies the status for the error. out_len goes in as the capacity and comes back as the
      // bytes written, so a stream shorter than declared is caught below.
      uLongf out_len = envelope.inflated_size;
      const int status = uncompress(inflated.data(), &out_len, data + 16, uLong(input));
      if (status != Z_OK)
        return fail("zlib failed to inflate ACE body (status " + std::to_string(status) + ").");
      if (out_len != envelope.inflated_size)
        return fail("Inflated ACE body size does not match the SIMIS envelope.");
    }
    // The body only borrows these bytes, so `inflated` is declared outside this branch and must
    // live until the decoder returns.
    body = {inflated.data(), inflated.size()};
  } else {
    body = {data + 16, size - 16};
  }

  // AceBody::u32 does no bounds check, so this one covers the six header reads below.
  if (!body.holds(0, 24)) return fail("Truncated ACE header.");
  AceHeader header;
  header.version = body.u32(0);
  header.options = body.u32(4);
  header.width = body.u32(8);
  header.height = body.u32(12);
  header.format_code = body.u32(16);
  header.channels = body.u32(20);
  // The upper bound limits one RGBA8 level to 16384 * 16384 * 4 bytes, which is 1 GiB.
  if (header.width < 1 || header.width > 16384 || header.height < 1 || header.height > 16384)
    return fail("ACE dimensions are invalid or exceed the decoder limit.");
  // Option values such as 0x11 and 0x15 have this bit and take the raw path.
  if (header.options & 0x10) return decode_raw_ace(body, header);
  return decode_structured_ace(body, header);
}

AceDecodeResult read_ace_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Cannot open ACE file: " + path.string());
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives size 0, which the probe reports as unrecognised.
  const AceBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("Cannot open ACE file: " + path.string());
  return decode_ace(bytes.data(), bytes.size());
}

}  // namespace tarvelo::formats
