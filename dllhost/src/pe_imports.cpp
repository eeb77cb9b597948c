/*
 * Reads the names of the libraries a 32-bit PE image imports straight from its bytes, without
 * loading it. The headers lead to the import directory and the section table; the sections then
 * turn the image's relative addresses into file offsets for the descriptors and their names.
 * Broken headers give an empty list, while damage further on costs just the names it touches or
 * the rest of the table.
 */
#include "tarvelo/dllhost/host/pe_imports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "library_bytes.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::uint16_t MAGIC_PE32 = 0x010B;
constexpr std::uint32_t IMPORT_DIRECTORY = 1;
constexpr std::size_t DESCRIPTOR_SIZE = 20;
constexpr std::size_t SECTION_SIZE = 40;
// More than any real DLL imports: a table without its closing entry ends here.
constexpr std::size_t MOST_IMPORTS = 4096;
constexpr std::size_t LONGEST_NAME = 260;

std::optional<std::uint32_t> u32(std::string_view b, std::uint64_t at) {
  return read_at<std::uint32_t>(b, at);
}
std::optional<std::uint16_t> u16(std::string_view b, std::uint64_t at) {
  return read_at<std::uint16_t>(b, at);
}

struct Section {
  std::uint32_t address, size, raw_size, raw_offset;
};

// The file offset of a relative virtual address inside a section's bytes in the file.
std::optional<std::uint64_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    const std::uint32_t extent = std::max(s.size, s.raw_size);
    // An address past the section's raw bytes has no place in the file. For a section at 0x1000
    // with raw offset 0x400, address 0x1010 gives offset 0x410.
    if (rva >= s.address && rva - s.address < extent && rva - s.address < s.raw_size)
      return std::uint64_t(s.raw_offset) + (rva - s.address);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> pe_imported_libraries(const std::string& path) {
  const std::optional<std::string> read = read_library_bytes(path);
  // An unreadable file gives the same empty list as one without imports.
  if (!read) return {};
  const std::string& bytes = *read;
  return pe_image_imports(bytes);
}

std::vector<std::string> pe_image_imports(std::string_view bytes) {
  if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return {};
  const auto pe = u32(bytes, 60);
  // The offset is compared with the size first, because substr throws when it starts past the end.
  if (!pe || *pe > bytes.size() || bytes.substr(*pe, 4) != std::string_view("PE\0\0", 4)) return {};
  // Widened to 64 bits so that sums with a huge offset from the file cannot wrap.
  const std::uint64_t file_header = std::uint64_t(*pe) + 4;
  const auto sections_count = u16(bytes, file_header + 2);
  const auto optional_size = u16(bytes, file_header + 16);
  const std::uint64_t optional = file_header + 20;
  const auto magic = u16(bytes, optional);
  const auto directories = u32(bytes, optional + 92);
  // The import entry is the second of the 8-byte directory entries that start at 96, so the
  // optional header must be at least 112 bytes long.
  if (!sections_count || !optional_size || magic != MAGIC_PE32 || !directories ||
      *directories <= IMPORT_DIRECTORY || 96 + 8 * (IMPORT_DIRECTORY + 1) > *optional_size)
    return {};
  const auto imports = u32(bytes, optional + 96 + 8 * IMPORT_DIRECTORY);
  if (!imports || *imports == 0) return {};

  std::vector<Section> sections;
  for (std::uint32_t i = 0; i < *sections_count; ++i) {
    // The section table starts where the optional header ends by its declared size, not by a fixed
    // one.
    const std::uint64_t at = optional + *optional_size + SECTION_SIZE * i;
    const auto virtual_size = u32(bytes, at + 8), address = u32(bytes, at + 12),
               raw_size = u32(bytes, at + 16), raw_offset = u32(bytes, at + 20);
    // A section table cut short by the end of the file rejects the whole image.
    if (!virtual_size || !address || !raw_size || !raw_offset) return {};
    sections.push_back({*address, *virtual_size, *raw_size, *raw_offset});
  }

  std::vector<std::string> names;
  for (std::size_t i = 0; i < MOST_IMPORTS; ++i) {
    const auto at = file_offset(sections, *imports + static_cast<std::uint32_t>(DESCRIPTOR_SIZE * i));
    if (!at || *at + DESCRIPTOR_SIZE > bytes.size()) break;
    // A descriptor of 20 zero bytes closes the table.
    if (bytes.substr(static_cast<std::size_t>(*at), DESCRIPTOR_SIZE).find_first_not_of('\0') ==
        std::string_view::npos)
      break;
    const auto name_rva = u32(bytes, *at + 12);
    const auto name_at = name_rva ? file_offset(sections, *name_rva) : std::nullopt;
    // A name that leads nowhere skips this descriptor alone; the ones after it are still read.
    if (!name_at || *name_at >= bytes.size()) continue;
    // The search for the closing zero stays inside the file and within 260 bytes. A name without a
    // zero in that range is dropped, as is an empty one.
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - *name_at, LONGEST_NAME));
    const char* name = bytes.data() + *name_at;
    const auto* end = static_cast<const char*>(std::memchr(name, '\0', room));
    if (end && end != name) names.emplace_back(name, end);
  }
  return names;
}

}  // namespace tarvelo::dllhost
