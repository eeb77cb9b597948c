// Shape descriptors: the text rule, the shape block with its lights and walk boxes, and the
// exterior details of a car.

#include <tarvelo/formats/shapes/shape_descriptor.h>
#include <tarvelo/formats/stock/exterior_details.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  (void)formats::parse_esd_exterior_details(bytes);
  std::string error;
  const auto text = formats::decode_sd_text(bytes, &error);
  if (!text) return 0;
  (void)formats::parse_sd_shape(*text);
  return 0;
}
