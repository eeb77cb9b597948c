/*
 * Reads and compresses the inputs of a pack on several threads and writes them from one. In each
 * batch the workers take indexes from a shared atomic counter and put each result in the slot of
 * its input. Once they have joined, the calling thread hands the slots to the ZipWriter in input
 * order, which is why the thread count does not change the pack.
 */
#include "tarvelo/tools/pack_compression.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/zip_archive.h"
#include "tarvelo/core/zip_compression.h"

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace tarvelo::tools {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size > 0) {
    bytes.resize(std::size_t(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    // A file that yields fewer bytes than its measured size counts as unreadable, so no cut-off
    // content is packed.
    if (in.gcount() != size) return std::nullopt;
  }
  return bytes;
}

// The first eight bytes are tested before the name, so such a body is stored whatever its
// extension. Otherwise the last extension decides, in any letter case: archive.tar.gz is judged by
// .gz.
bool is_stored_extension(const std::filesystem::path& path, const std::string& data) {
  if (data.size() >= 8 && data.compare(0, 8, "SIMISA@F") == 0) return true;
  const std::string name = core::to_generic_utf8(path.filename());
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;  // no extension; "." and ".." too
  static const std::array<const char*, 11> stored = {".wav",  ".ogg", ".mp3", ".dds", ".png", ".jpg",
                                                     ".jpeg", ".zip", ".7z",  ".rar", ".pdf"};
  const std::string extension = core::to_lower_utf8(std::string_view(name).substr(dot));
  for (const char* e : stored)
    if (extension == e) return true;
  return false;
}

// A read failure is returned in the error field, which the caller must check before it uses the
// rest.
CompressedFile compress_file(const CompressionSettings& settings, const PackInput& input) {
  CompressedFile file;
  file.name = input.name;
  auto bytes = read_file_bytes(input.source);
  if (!bytes) {
    file.error = "cannot read " + core::to_generic_utf8(input.source);
    return file;
  }
  file.size = bytes->size();
  file.crc32 = core::crc32_of(*bytes);
  std::error_code ec;
  auto time = std::filesystem::last_write_time(input.source, ec);
  // A file whose time cannot be read is still packed, with the earliest file time passed on
  // instead.
  file.dos_time = core::dos_date_time(ec ? std::filesystem::file_time_type::min() : time);
  if (!is_stored_extension(input.source, *bytes)) {
    // The packed form is used only if it is smaller. Empty files, noise and a level the compressor
    // refuses therefore end up stored, without an error.
    if (auto packed = core::compress_entry(*bytes, settings.method, settings.level);
        packed && packed->size() < bytes->size()) {
      file.data = std::move(*packed);
      file.method = settings.method;
      return file;
    }
  }
  file.data = std::move(*bytes);
  file.method = 0;
  return file;
}

// fetch_add gives each index to one worker, so no two write the same slot and no lock is needed.
// With first 16, input 18 goes to slot 2.
void compress_worker(WorkerStart start) {
  for (std::uint64_t i = start.next->fetch_add(1); i < start.end; i = start.next->fetch_add(1))
    (*start.results)[i - start.first] = compress_file(*start.settings, (*start.inputs)[i]);
}

bool compress_batches(const std::vector<PackInput>& inputs, core::ZipWriter& writer, std::uint16_t method,
                      std::int32_t level, unsigned threads, PackTotals& totals) {
  const CompressionSettings settings{method, level};
  const std::uint64_t n = inputs.size();
  // Limits memory to the results of one batch. Two threads make batches of 16, so 40 files take
  // three rounds. The thread count must be at least 1, or the loop would not advance.
  const std::uint64_t batch = std::uint64_t(threads) * 8;
  for (std::uint64_t first = 0; first < n; first += batch) {
    const std::uint64_t end = std::min(first + batch, n);
    std::vector<CompressedFile> results(end - first);
    std::atomic<std::uint64_t> next{first};
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back(compress_worker, WorkerStart{&next, end, first, &results, &settings, &inputs});
    // The workers use the counter and the results of this round, so they must end before the slots
    // are read and these locals go away.
    for (std::thread& w : workers) w.join();

    for (const CompressedFile& file : results) {
      if (!file.error.empty()) {
        std::cerr << file.error << '\n';
        return false;
      }
      if (!writer.add_compressed(file.name, file.data, file.method, file.crc32, file.size, file.dos_time)) {
        std::cerr << writer.error() << '\n';
        return false;
      }
      if (file.method == 0) ++totals.stored_files;
      totals.uncompressed += file.size;
      totals.stored_bytes += file.data.size();
    }
    std::cout << '\r' << end << '/' << n << " files" << std::flush;
  }
  return true;
}

}  // namespace tarvelo::tools
