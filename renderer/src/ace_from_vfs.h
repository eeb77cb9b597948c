#pragma once
// Decoding an ACE texture read through the content file system.

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/ace_reader.h>

namespace tarvelo::renderer {

// A failed read gives its message unchanged; never throws.
formats::AceDecodeResult load_ace_from_vfs(const core::Vfs& vfs, const core::VirtualPath& path);

}  // namespace tarvelo::renderer
