/*
 * Rewrites a zip archive so that its compressed entries use deflate or zstd, as chosen. Stored
 * entries and entries already in the target method are copied as raw bytes; the others are
 * unpacked and compressed again. The result is 64 for bad usage, 2 when reading or writing fails
 * and 3 when the new archive does not verify.
 */
#include "tarvelo/tools/pack_commands.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/zip_method.h"
#include "tarvelo/core/zip_writer.h"
#include "tarvelo/tools/pack_archive_commands.h"

#include <iostream>

namespace tarvelo::tools {

int convert_command(const Arguments& args) {
  const auto output_text = args.option("-o");
  const auto method_text = args.option("--method");
  // 0 (stored) stands for a missing or unknown method word: both are refused below.
  const std::uint16_t target = method_text ? core::parse_zip_method(*method_text).value_or(0) : 0;
  if (args.positional.size() != 1 || !output_text ||
      (target != core::zip_deflate && target != core::zip_zstd)) {
    print_pack_usage();
    return 64;
  }
  // This throws on a word that is not a number, before any file is opened.
  const int level = parse_decimal_option(args.option("--level").value_or("0"));
  const std::filesystem::path input = core::utf8_to_path(args.positional[0]);
  const std::filesystem::path output = core::utf8_to_path(*output_text);

  auto archive = open_archive(input);
  if (!archive) return 2;
  core::ZipWriter writer(output);
  std::uint64_t converted = 0;
  for (const core::ZipEntry& e : archive->entries) {
    // Directory entries are not carried over to the new archive.
    if (!e.name.empty() && e.name.back() == '/') continue;
    std::string error;
    if (e.method == core::zip_stored || e.method == target) {
      auto raw = archive->read_raw(e, &error);
      if (!raw) {
        std::cerr << e.name << ": " << error << '\n';
        return 2;
      }
      // The body is not unpacked here, so the CRC, size and time come from the old entry.
      writer.add_compressed(e.name, *raw, e.method, e.crc32, e.uncompressed_size, e.dos_time);
    } else {
      auto bytes = archive->read_entry(e, &error);
      if (!bytes) {
        std::cerr << e.name << ": " << error << '\n';
        return 2;
      }
      writer.add(e.name, *bytes, core::ZipCompression{target, level}, e.dos_time);
      ++converted;
    }
  }
  // The new archive is read back before it takes the output's name, so a bad conversion never
  // replaces anything, not even the input when -o names it.
  std::uint64_t checked = 0;
  // Starts as true so that a finish that fails without running the check is reported as a write
  // error, not as a failed verification.
  bool verified = true;
  if (!writer.finish([&](const std::filesystem::path& written) {
        verified = verify_archive(written, checked);
        return verified;
      })) {
    if (!verified) {
      std::cerr << "verification of the converted archive failed\n";
      return 3;
    }
    std::cerr << writer.error() << '\n';
    return 2;
  }
  // Both sizes are read after the output has its name, so converting a file onto itself prints the
  // new size twice.
  std::cout << "converted " << converted << " entries to " << core::zip_method_name(target) << ", verified "
            << format_size(checked) << ": " << std::filesystem::file_size(input) << " -> "
            << std::filesystem::file_size(output) << " bytes\n";
  return 0;
}

}  // namespace tarvelo::tools
