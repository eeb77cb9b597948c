#pragma once
// The pack tool's commands that read one archive: list, verify and unpack.

#include "tarvelo/core/zip_archive.h"
#include "tarvelo/tools/pack_arguments.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvelo::tools {

// Opens an archive; on failure prints "<path>: <error>" on standard error.
std::optional<core::ZipArchive> open_archive(const std::filesystem::path& path);

int list_command(const Arguments& args);
int unpack_command(const Arguments& args);

// Reads every file entry back; names each bad one on standard error. checked counts good bytes.
bool verify_archive(const std::filesystem::path& path, std::uint64_t& checked);

}  // namespace tarvelo::tools
