/*
 * Decodes one ACE texture and writes its raw pixel bytes to a file with no header, so the size
 * line on `out` is what tells a reader the width and height.
 */
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/train_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace tarvelo::tools {

int ace_raw(const core::Vfs& vfs, std::string_view texture, const std::string& output, std::ostream& out,
            std::ostream& err) {
  const std::optional<core::VirtualPath> path = core::VirtualPath::parse(texture);
  if (!path) {
    err << texture << ": bad path\n";
    return 1;
  }
  const formats::AceDecodeResult decoded = formats::load_ace(vfs, *path);
  if (!decoded.image) {
    err << texture << ": " << decoded.error << "\n";
    return 1;
  }
  const formats::AceImage& image = *decoded.image;
  std::string failure;
  if (std::FILE* file = std::fopen(output.c_str(), "wb")) {
    // A short count is one of two signs of failure; errno is kept at once because fclose may
    // overwrite it.
    const size_t written = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file);
    const int write_errno = errno;
    // Closing flushes buffered bytes, so a full disk may show up only here. The saved errno
    // explains a short write, the current one a failed close.
    if (std::fclose(file) != 0 || written != image.pixels.size())
      failure = std::strerror(written != image.pixels.size() ? write_errno : errno);
  } else {
    failure = std::strerror(errno);
  }
  out << printf_text("%u %u\n", image.width, image.height);
  // A file that was not written is no success, whatever the size line says.
  if (!failure.empty()) {
    err << "cannot write " << output << ": " << failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tarvelo::tools
