#pragma once
// The account of the files a route's loading read through the content file system, given after
// the loading stages.

#include <string>

#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

// "loading files: 12 files, 34567 bytes, 13 reads\n": each file and its bytes once, every read.
std::string loading_files_line(const core::VfsReadTally& tally);

// A test hook: when TARVELO_LOADING_FILES names a file, the real files read are written there, one
// a line, for a benchmark that reads the same files beside the load. The empty text when it is not
// set or the list was written, else what went wrong.
std::string write_loading_files(const core::VfsReadTally& tally);

}  // namespace tarvelo::viewer
