#pragma once
// Inflating a deflate stream whose whole output size is known, with a decoder faster than zlib's
// streaming one. It only ever answers "done": anything else (a damaged stream, more or less output
// than expected) is left to zlib, which keeps the verdicts and messages it always gave.
#include <cstddef>
#include <cstdint>

namespace tarvelo::core {

enum class DeflateWrapper { raw, zlib };

// True when `in` holds a complete, valid stream (for the zlib wrapper, with its header and Adler-32)
// whose output is exactly `out_size` bytes, now in `out`. False leaves `out` in an unspecified state.
bool inflate_whole(DeflateWrapper wrapper, const void* in, std::size_t in_size, void* out,
                   std::size_t out_size);

}  // namespace tarvelo::core
