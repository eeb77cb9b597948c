#pragma once
// The ACE tool's two file conversions, one file at a time; each writes its own result line.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tarvelo/ace_tool/ace_writer.h"

namespace tarvelo::tools {

struct FormatChoice {
  tools::AceFormat format = tools::AceFormat::dxt1;
  bool fixed = false;  // false: chosen per image
};

struct AceToolOptions {
  std::filesystem::path output_folder;
  bool output_folder_given = false;
  bool write_mip_levels = false;
  bool recursive = false;
  // The folder given on the command line that the file was found in; its sub-folders are
  // mirrored under the output folder. Empty for a file given by itself.
  std::filesystem::path input_folder;
  bool format_given = false;
  FormatChoice format_choice;
  tools::AceWriteOptions write_options;
};

std::optional<std::filesystem::path> ace_to_png(const std::filesystem::path& input,
                                                const AceToolOptions& options, std::ostream& out);
bool png_to_ace(const std::filesystem::path& input, const AceToolOptions& options, std::ostream& out);

std::filesystem::path output_path(const std::filesystem::path& input, const AceToolOptions& options,
                                  const std::string& extension);
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
tools::AceFormat choose_auto_format(const std::vector<std::uint8_t>& rgba);

// The per-user private folder for PNGs that could not be written beside their ACE; empty when it
// cannot be made safely.
std::filesystem::path private_temp_folder();

}  // namespace tarvelo::tools
