// Path files, read and written back.

#include <tarvelo/formats/route/path_file.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::TrackPath path = formats::parse_path(tarvelo::fuzz::as_text(data, size));
  // Only a path parsed without an error is written and parsed again; the second result is not
  // compared with the first.
  if (path.error.empty()) (void)formats::parse_path(formats::write_path(path));
  return 0;
}
