/*
 * Converts one texture file per call, ACE to PNG or PNG to ACE, and reports the outcome as text on
 * the given stream. Both directions decode the input fully in memory, derive the target from the
 * input path and the options, create the mirrored folder and then write. A PNG that cannot be
 * written there gets a second try in a per-user temporary folder, while an ACE has no such
 * fallback but keeps a backup of the file it replaces. No state is held between calls; failures
 * come back as an empty optional or false, not just as text.
 */
#include "tarvelo/ace_tool/ace_conversions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "tarvelo/ace_tool/png_codec.h"
#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::tools {
namespace fs = std::filesystem;

namespace {

const char* format_name(tools::AceFormat format) {
  switch (format) {
    case tools::AceFormat::dxt1:
      return "DXT1";
    case tools::AceFormat::rgb:
      return "RGB";
    case tools::AceFormat::rgb_mask:
      return "RGB + маска";
    case tools::AceFormat::rgba:
      return "RGBA";
  }
  return "?";
}

// The search may match at position 0 alone, so a long text is not scanned for a later match.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An empty encoding is a failed write: an empty PNG would look like success and open as nothing.
bool write_png(const fs::path& path, std::uint32_t w, std::uint32_t h,
               const std::vector<std::uint8_t>& pixels) {
  const std::vector<std::uint8_t> png = encode_png(w, h, pixels);
  return !png.empty() && write_file(path, png);
}

}  // namespace

fs::path private_temp_folder() {
  const char* env = std::getenv("TMPDIR");
  std::error_code ec;
  fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path(ec);
  // temp_directory_path returns an empty path on error, and an empty TMPDIR counts as unset.
  if (base.empty()) base = "/tmp";
  // One folder per user, made by us alone: a folder of that name made by anyone else is not used.
  const fs::path folder = base / ("Tarvelo ace-" + std::to_string(geteuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // An existing folder passes mkdir as EEXIST, so it is checked here. lstat does not follow a
  // link, so a link to a folder is refused. Any group or other permission is refused too: 0755 &
  // 077 leaves 055.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

fs::path output_path(const fs::path& input, const AceToolOptions& options, const std::string& extension) {
  fs::path name = input.filename();
  name.replace_extension(extension);
  if (!options.output_folder_given) return input.parent_path() / name;
  // Files of the same name in different sub-folders stay apart in the output.
  const fs::path below = options.input_folder.empty()
                             ? fs::path()
                             : input.parent_path().lexically_relative(options.input_folder);
  // With input folder "in", the file "in/a/x.png" has below = "a" and goes to "a/x.ace" under the
  // output folder. A file directly in "in" gives "." and one outside it starts with "..", so both
  // land at the top. The empty test must come first, as an empty path has no first element to
  // read.
  if (below.empty() || below == "." || *below.begin() == "..") return options.output_folder / name;
  return options.output_folder / below / name;
}

// The mirrored sub-folder of an output file; a failure shows as a failed write.
void make_output_folder(const fs::path& target, const AceToolOptions& options) {
  std::error_code ec;
  if (options.output_folder_given) fs::create_directories(target.parent_path(), ec);
}

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show only here; the stream state has to
  // be read afterwards.
  file.close();
  return bool(file);
}

tools::AceFormat choose_auto_format(const std::vector<std::uint8_t>& rgba) {
  // Alpha is every fourth byte, starting at 3. A single 128 selects RGBA, while an image with just
  // 0 and 255 fits the one-bit transparency of DXT1.
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 0 && rgba[i] != 255) return tools::AceFormat::rgba;
  return tools::AceFormat::dxt1;
}

std::optional<fs::path> ace_to_png(const fs::path& input, const AceToolOptions& options, std::ostream& out) {
  const formats::AceDecodeResult decoded = formats::read_ace_file(input);
  if (!decoded.image) {
    out << input.string() << ": " << decoded.error << "\n";
    return std::nullopt;
  }
  const formats::AceImage& image = *decoded.image;
  fs::path target = output_path(input, options, ".png");
  make_output_folder(target, options);
  if (!write_png(target, image.width, image.height, image.pixels)) {
    const fs::path folder = private_temp_folder();
    target = folder.empty() ? fs::path() : folder / target.filename();
    if (target.empty() || !write_png(target, image.width, image.height, image.pixels)) {
      out << input.string() << ": не удалось записать PNG\n";
      return std::nullopt;
    }
  }
  out << input.string() << " -> " << target.string() << " (" << image.width << " x " << image.height << ")\n";
  if (options.write_mip_levels) {
    std::uint32_t w = image.width, h = image.height;
    for (std::size_t i = 1; i <= image.mips.size(); ++i) {
      // Each side halves and stays at 1 once there: 256 x 64 is 4 x 1 at level 6 and 1 x 1 at
      // level 8. The sizes must match the level's pixels, or encode_png returns nothing. The files
      // go beside the PNG actually written, also after the fallback.
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      const fs::path level =
          target.parent_path() / (target.stem().string() + "_mip" + std::to_string(i) + ".png");
      write_png(level, w, h, image.mips[i - 1]);
    }
    out << "  мипмапы: " << image.mips.size() << (image.mips_from_file ? " (из файла)" : " (построены)")
        << "\n";
  }
  return target;
}

bool png_to_ace(const fs::path& input, const AceToolOptions& options, std::ostream& out) {
  const PngImage png = load_png(input);
  if (!png.ok) {
    out << input.string() << ": " << png.error << "\n";
    return false;
  }
  tools::AceWriteOptions write = options.write_options;
  write.format = options.format_choice.fixed ? options.format_choice.format : choose_auto_format(png.pixels);
  const tools::AceWriteResult ace = tools::write_ace(png.width, png.height, png.pixels, write);
  if (!ace.error.empty()) {
    out << input.string() << ": " << ace.error << "\n";
    return false;
  }
  const fs::path target = output_path(input, options, ".ace");
  make_output_folder(target, options);
  std::error_code ec;
  // symlink_status looks at the name itself, so a link whose target is gone still counts as
  // existing. A backup already there is kept, so repeated conversions do not replace the first
  // one.
  const fs::file_status existing = fs::symlink_status(target, ec);
  if (!ec && fs::exists(existing)) {
    const fs::path backup = target.string() + ".bak";
    std::error_code bec;
    if (!fs::exists(fs::symlink_status(backup, bec)))
      fs::copy_file(target, backup, bec);  // a failed copy is no failure
  }
  if (!write_file(target, ace.bytes)) {
    out << target.string() << ": не удалось записать\n";
    return false;
  }
  out << input.string() << " -> " << target.string() << " (" << format_name(write.format) << ", " << png.width
      << " x " << png.height << ", " << ace.bytes.size() / 1024 << " КБ)\n";
  // Warnings are recognised by the start of the writer's English text. If that wording changes,
  // the message falls through to the last branch and is printed as it came.
  for (const std::string& warning : ace.warnings) {
    if (starts_with(warning, "not a power of two"))
      out << "  размер не степень двойки: без мипмапов (RTS построит их сам)\n";
    else if (starts_with(warning, "RGB: its transparency"))
      out << "  RGB: прозрачность отброшена\n";
    else
      out << "  " << warning << "\n";
  }
  return true;
}

}  // namespace tarvelo::tools
