/*
 * Reads the whole file into memory and decodes it from there; a failed read returns an error that
 * is never empty, as a silent failure gets "Not found: " and the path.
 */
#include "ace_from_vfs.h"

namespace tarvelo::renderer {

formats::AceDecodeResult load_ace_from_vfs(const core::Vfs& vfs, const core::VirtualPath& path) {
    formats::AceDecodeResult result;
    const std::optional<std::string> bytes = vfs.read(path, &result.error);
    if (!bytes) {
        if (result.error.empty()) result.error = "Not found: " + path.text;
        return result;
    }
    result.error.clear();
    return formats::decode_ace(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace tarvelo::renderer
