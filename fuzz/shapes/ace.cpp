// ACE textures: the envelope probe and the full decode with its mip chain.

#include <tarvelo/formats/textures/ace_reader.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)formats::probe_ace_envelope(data, size);
  (void)formats::decode_ace(data, size);
  return 0;
}
