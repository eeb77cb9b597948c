/*
 * Reads an ACE through the virtual file system and decodes its bytes; a failed read yields its
 * error text and no image.
 */
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::formats {

AceDecodeResult load_ace(const core::Vfs& vfs, const core::VirtualPath& path) {
  std::string error;
  const auto bytes = vfs.read(path, &error);
  if (!bytes) return AceDecodeResult{std::nullopt, error};
  return decode_ace(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace tarvelo::formats
