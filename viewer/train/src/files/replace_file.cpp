#include "tarvelo/viewer/train/files/replace_file.h"

#include <fstream>
#include <system_error>

namespace tarvelo::viewer {

bool replace_file(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path part = file;
  part += ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();  // the last buffered bytes go out here: a full disk shows as a failure
  std::error_code ec;
  if (!out.fail()) {
    std::filesystem::rename(part, file, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(part, ec);
  return false;
}

}  // namespace tarvelo::viewer
