#pragma once
// The simulator's texture upload check ("--ace <file>"): decode an ACE file from disk and upload it.

#include <string_view>

namespace tarvelo::viewer {

// 0 uploaded, 2 the file could not be read or decoded, 3 no WebGPU device, 4 the upload failed;
// the outcome is written as one line.
int check_ace_upload(std::string_view path);

}  // namespace tarvelo::viewer
