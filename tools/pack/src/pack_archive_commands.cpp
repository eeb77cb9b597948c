/*
 * Opens, lists, checks and unpacks zip archives. The commands open them through open_archive,
 * which prints the reason for a failure, so its callers just turn an empty result into their own
 * return value. verify_archive reads the file entries without writing anything, while
 * unpack_command writes them below a given root.
 */
#include "tarvelo/tools/pack_archive_commands.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/core/zip_method.h"

#include <fstream>
#include <iostream>
#include <map>

namespace tarvelo::tools {

namespace {

// A trailing slash marks a directory in a zip. The test for an empty name must come first, since
// back() needs a character.
bool is_directory_entry(const core::ZipEntry& entry) {
  return !entry.name.empty() && entry.name.back() == '/';
}

}  // namespace

std::optional<core::ZipArchive> open_archive(const std::filesystem::path& path) {
  std::string error;
  auto archive = core::ZipArchive::open(path, &error);
  if (!archive) std::cerr << core::to_generic_utf8(path) << ": " << error << "\n";
  return archive;
}

int list_command(const Arguments& args) {
  if (args.positional.size() != 1) {
    print_pack_usage();
    return 64;
  }
  auto archive = open_archive(core::utf8_to_path(args.positional[0]));
  if (!archive) return 2;
  // Ordered by method number, so the summary lists stored (0) before deflate (8).
  std::map<std::uint16_t, std::uint64_t> per_method;
  std::uint64_t total_size = 0, total_compressed = 0;
  for (const core::ZipEntry& e : archive->entries) {
    std::cout << core::zip_method_name(e.method) << '\t' << e.uncompressed_size << '\t' << e.compressed_size
              << '\t' << e.name << '\n';
    ++per_method[e.method];
    total_size += e.uncompressed_size;
    total_compressed += e.compressed_size;
  }
  std::cout << archive->entries.size() << " entries, " << format_size(total_size) << " -> "
            << format_size(total_compressed);
  for (const auto& [method, count] : per_method)
    std::cout << ", " << count << ' ' << core::zip_method_name(method);
  std::cout << '\n';
  return 0;
}

// Goes on after a broken entry so that each one is named. On return, checked holds the unpacked
// size of the entries that could be read, and 0 if the archive did not open.
bool verify_archive(const std::filesystem::path& path, std::uint64_t& checked) {
  checked = 0;
  auto archive = open_archive(path);
  if (!archive) return false;
  bool ok = true;
  for (const core::ZipEntry& e : archive->entries) {
    if (is_directory_entry(e)) continue;
    std::string error;
    if (auto bytes = archive->read_entry(e, &error)) {
      checked += bytes->size();
    } else {
      std::cerr << e.name << ": " << error << '\n';
      ok = false;
    }
  }
  return ok;
}

int unpack_command(const Arguments& args) {
  if (args.positional.size() != 2) {
    print_pack_usage();
    return 64;
  }
  auto archive = open_archive(core::utf8_to_path(args.positional[0]));
  if (!archive) return 2;
  const std::filesystem::path root = core::utf8_to_path(args.positional[1]);
  std::uint64_t count = 0, failed = 0;
  for (const core::ZipEntry& e : archive->entries) {
    if (is_directory_entry(e)) continue;
    // Only the whole name counts, in any letter case: sub/tarvelo-pack.ini is unpacked like other
    // files.
    if (core::to_lower_utf8(e.name) == "tarvelo-pack.ini") continue;
    auto path = core::VirtualPath::parse(e.name);
    if (!path || path->text.empty()) continue;  // absolute or drive names never leave the root
    std::string error;
    auto bytes = archive->read_entry(e, &error);
    if (!bytes) {
      std::cerr << e.name << ": " << error << '\n';
      // An unreadable entry ends the run at once; files written before it stay on disk.
      return 2;
    }
    // Built from the parsed path, not from the raw name: a/../../b.txt becomes b.txt below the
    // root.
    const std::filesystem::path target = root / core::utf8_to_path(path->text);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), std::streamsize(bytes->size()));
    // Closing flushes the buffer, so a write that fails late still shows in the stream state
    // tested next.
    out.close();
    if (!out) {
      // A file that could not be written is not a file unpacked.
      std::cerr << core::to_generic_utf8(target) << ": cannot write file\n";
      ++failed;
      continue;
    }
    ++count;
  }
  std::cout << "unpacked " << count << " files to " << core::to_generic_utf8(root) << '\n';
  return failed ? 2 : 0;
}

}  // namespace tarvelo::tools
