/*
 * Decompresses a complete raw deflate or zlib stream in one call, into a buffer whose exact size
 * the caller already knows.
 */
#include "tarvelo/core/whole_inflate.h"

#include <libdeflate.h>

#include <memory>

namespace tarvelo::core {
namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decoder per thread: it holds tables that are costly to set up for every stream.
libdeflate_decompressor* decompressor() {
  // Freed when the thread ends; null if the allocation failed, which inflate_whole reports as
  // false.
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  return d.get();
}

}  // namespace

bool inflate_whole(DeflateWrapper wrapper, const void* in, std::size_t in_size, void* out,
                   std::size_t out_size) {
  libdeflate_decompressor* d = decompressor();
  if (!d) return false;
  std::size_t produced = 0;
  const libdeflate_result result =
      wrapper == DeflateWrapper::raw ? libdeflate_deflate_decompress(d, in, in_size, out, out_size, &produced)
                                     : libdeflate_zlib_decompress(d, in, in_size, out, out_size, &produced);
  // A stream that ends early still counts as a success for libdeflate, so the size is compared
  // too.
  return result == LIBDEFLATE_SUCCESS && produced == out_size;
}

}  // namespace tarvelo::core
