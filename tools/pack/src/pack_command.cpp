/*
 * Builds a zip pack from files and folders. Each argument is turned into pairs of source path and
 * archive name, which are then sorted by name, so the order of entries does not depend on how the
 * file system lists a folder. The description entry is written first, and compress_batches adds
 * the files after it. The output is opened only once the arguments and inputs have been accepted.
 */
#include "tarvelo/tools/pack_commands.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/zip_method.h"
#include "tarvelo/core/zip_writer.h"
#include "tarvelo/tools/pack_compression.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace tarvelo::tools {

namespace {

// Gathers the files of all arguments in one list. The base and prefix belong to the current
// argument and must be set before its files are added.
struct InputCollector {
  std::vector<PackInput> inputs;
  std::filesystem::path base;
  core::VirtualPath prefix;

  // Names relative to the base, lexically, under the prefix; a name that leaves nothing is dropped.
  void add_input_file(const std::filesystem::path& file) {
    auto joined = prefix.join_native(file.lexically_relative(base));
    if (!joined || joined->text.empty()) return;
    inputs.push_back(PackInput{file, joined->text});
  }
};

// Compares path text only, so both paths must already be free of links. /a/b seen from /a/c is
// ../b and lies outside; a folder lies within itself.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Cuts at the last dot: base-2.zip gives base-2. A name whose only dot comes first, like .zip, is
// kept whole.
std::string stem_of(const std::filesystem::path& output) {
  const std::string name = core::to_generic_utf8(output.filename());
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// Name is always written. The other lines appear only for options that were given, in the order of
// this table and not of the command line.
std::string pack_description(const Arguments& args, const std::string& default_name) {
  std::string text = "[Pack]\nName = " + args.option("--name").value_or(default_name) + "\n";
  const std::pair<const char*, const char*> lines[] = {
      {"--kind", "Kind"}, {"--version", "Version"}, {"--priority", "Priority"}, {"--requires", "Requires"}};
  for (const auto& [option, key] : lines)
    if (auto value = args.option(option)) text += std::string(key) + " = " + *value + "\n";
  return text;
}

int pack_command(const Arguments& args) {
  const auto output_text = args.option("-o");
  if (args.positional.empty() || !output_text) {
    print_pack_usage();
    return 64;
  }
  const auto method = core::parse_zip_method(args.option("--method").value_or("deflate"));
  if (!method || (*method != core::zip_deflate && *method != core::zip_zstd)) {
    std::cerr << "--method must be deflate or zstd\n";
    return 64;
  }
  const int level = parse_decimal_option(args.option("--level").value_or("0"));
  // hardware_concurrency may return 0 when the count is unknown; the maximum turns that into one
  // thread.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const int threads = parse_decimal_option(args.option("--threads").value_or(std::to_string(hardware)));
  if (threads < 1) {
    std::cerr << "--threads must be at least 1\n";
    return 64;
  }
  // More threads than this only cost start-up time; the pack is the same for any count.
  constexpr int max_threads = 256;

  InputCollector collector;
  for (const std::string& text : args.positional) {
    std::filesystem::path input = core::utf8_to_path(text);
    if (!std::filesystem::exists(input)) {
      std::cerr << "not found: " << text << '\n';
      return 2;
    }
    // Links in the input path are resolved here, because lies_within later compares it as text
    // with the canonical targets of links.
    input = std::filesystem::weakly_canonical(std::filesystem::absolute(input));
    const bool is_dir = std::filesystem::is_directory(input);
    if (auto as = args.option("--as")) {
      collector.prefix = core::VirtualPath::parse(*as).value_or(core::VirtualPath{});
      // With --as a folder is its own base, so its name is replaced by the prefix:
      // MyRoute/SHAPES/rail.s under ROUTES/Other becomes ROUTES/Other/SHAPES/rail.s.
      collector.base = is_dir ? input : input.parent_path();
    } else {
      auto root = core::find_installation_root(input);
      // Outside an installation the parent is the base, so the names keep the folder's own name in
      // front.
      collector.base = root ? *root : input.parent_path();
      collector.prefix = core::VirtualPath{};
    }
    if (is_dir) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(input)) {
        // This test follows links, so a link to a file passes it and needs the check below.
        if (!entry.is_regular_file()) continue;
        // A link may name a file anywhere; only links that stay inside the input are packed.
        if (entry.is_symlink() && !lies_within(std::filesystem::canonical(entry.path()), input)) {
          std::cerr << "skipped link leading outside " << text << ": " << core::to_generic_utf8(entry.path())
                    << '\n';
          continue;
        }
        collector.add_input_file(entry.path());
      }
    } else {
      collector.add_input_file(input);
    }
  }

  std::vector<PackInput>& inputs = collector.inputs;
  // Names compare byte by byte. The sort is stable, so files with equal names all stay, in the
  // order they were given.
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const PackInput& a, const PackInput& b) { return a.name < b.name; });

  const std::filesystem::path output = core::utf8_to_path(*output_text);
  core::ZipWriter writer(output);
  if (!writer.error().empty()) {
    std::cerr << writer.error() << '\n';
    return 2;
  }
  const std::string description = pack_description(args, stem_of(output));
  // Stored and with time 0, so this entry depends only on the options and the output name.
  writer.add("tarvelo-pack.ini", description, core::ZipCompression{core::zip_stored, 0}, 0);

  const auto started = std::chrono::steady_clock::now();
  PackTotals totals;
  // The reason has already been printed when this returns false.
  if (!compress_batches(inputs, writer, *method, level, unsigned(std::min(threads, max_threads)), totals))
    return 2;
  if (!writer.finish()) {
    std::cerr << '\n' << writer.error() << '\n';
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The carriage return overwrites the progress line that compress_batches leaves open.
  std::cout << "\rpacked " << inputs.size() << " files (" << totals.stored_files
            << " stored): " << format_size(totals.uncompressed) << " -> " << format_size(totals.stored_bytes)
            << " (" << core::zip_method_name(*method) << ") in " << seconds << " s -> " << *output_text
            << '\n';
  return 0;
}

}  // namespace tarvelo::tools
