// Network frames as a peer or a snapshot file delivers them: split into packages, each given to
// every decoder of the protocol and walked for nested packages.

#include <tarvelo/fuzz/net_decoders.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvelo::fuzz::decode_stream(tarvelo::net::ByteView(data, size));
  return 0;
}
