// Release feeds: the release taken from them holds only what the updater may use, and the summary
// and version rules read any text.

#include <tarvelo/fuzz/input.h>
#include <tarvelo/update/release.h>
#include <tarvelo/update/version.h>

#include <cstdlib>

namespace update = tarvelo::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarvelo::fuzz::as_text(data, size);
  std::string error;
  if (const auto release = update::parse_release(text, &error)) {
    // The asset becomes a file name in the download folder: never a path.
    if (!release->download_url.starts_with("https://")) std::abort();
    if (release->asset_name.find_first_of("/\\") != std::string::npos) std::abort();
    if (!release->sha256_url.empty() && !release->sha256_url.starts_with("https://")) std::abort();
    if (release->tag.empty()) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  (void)update::whats_new_summary(text);
  (void)update::is_newer(text, "0.11.0");
  (void)update::is_sha256_hex(text);
  return 0;
}
