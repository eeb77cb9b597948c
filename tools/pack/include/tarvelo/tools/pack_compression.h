#pragma once
// Reading and compressing the files of a pack on worker threads, batch by batch, and writing them
// in sorted order.

#include "tarvelo/core/zip_writer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct PackInput {
  std::filesystem::path source;  // absolute, normalised
  std::string name;              // virtual path text, never empty
};

struct CompressedFile {
  std::string name;
  std::string data;  // compressed bytes, or the file's bytes when stored
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t size = 0;
  std::uint32_t dos_time = 0;
  std::string error;
};

struct CompressionSettings {
  std::uint16_t method = 8;
  std::int32_t level = 0;
};

struct PackTotals {
  std::uint64_t stored_files = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t stored_bytes = 0;
};

struct WorkerStart {
  std::atomic<std::uint64_t>* next = nullptr;
  std::uint64_t end = 0;
  std::uint64_t first = 0;
  std::vector<CompressedFile>* results = nullptr;
  const CompressionSettings* settings = nullptr;
  const std::vector<PackInput>* inputs = nullptr;
};

std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// Media, archives and SIMIS files with compressed bodies are not compressed again.
bool is_stored_extension(const std::filesystem::path& path, const std::string& data);

CompressedFile compress_file(const CompressionSettings& settings, const PackInput& input);

void compress_worker(WorkerStart start);

// Batches of threads x 8 files; prints progress, and on failure its message. threads >= 1.
bool compress_batches(const std::vector<PackInput>& inputs, core::ZipWriter& writer, std::uint16_t method,
                      std::int32_t level, unsigned threads, PackTotals& totals);

}  // namespace tarvelo::tools
