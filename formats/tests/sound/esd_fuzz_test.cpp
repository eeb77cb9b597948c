// Truncated and corrupted cab descriptors through every shape-descriptor reader. Run in the
// sanitizer build.

#include "tarvelo/formats/cabs/cab_controls.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/formats/stock/exterior_details.h"
#include "tarvelo/formats/stock/repaint.h"

#include "cabs/cab_fixtures.h"
#include "fuzz_inputs.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// The results are thrown away on purpose: the calls themselves are the check, so a fault shows as
// a crash or a sanitizer report. The shape parser and the cursor need decoded text, while the
// other readers take the raw bytes and so also meet input the decoder refuses.
void read_with_every_descriptor_reader(const std::string& bytes) {
  std::string error;
  if (std::optional<std::string> text = decode_sd_text(bytes, &error)) {
    parse_sd_shape(*text);
    SdCursor cursor{*text};
    while (cursor.next_token()) {
    }
  }
  const InteriorDetails cab = parse_esd_interior(bytes);
  for (const InteriorDetails::Switch& s : cab.switches) cab.resolve_link(s.id);
  parse_esd_exterior_details(bytes);
  parse_repaint(bytes);
}

TEST(EsdFuzz, DamagedDescriptorsAreReadSafely) {
  std::size_t runs = 0;
  for (const std::string& input : {testing::cab_sd_cp1251(), testing::read_fixture("cab/cab_utf16.sd")}) {
    // An empty or short fixture would leave too little to damage.
    ASSERT_GT(input.size(), 1000u);
    testing::for_each_damaged_copy(input, 80, 200, [&](const std::string& copy) {
      read_with_every_descriptor_reader(copy);
      ++runs;
    });
  }
  // The count runs over both inputs, so a helper that made hardly any copies could not pass
  // unnoticed.
  EXPECT_GT(runs, 550u);
}

}  // namespace
}  // namespace tarvelo::formats
