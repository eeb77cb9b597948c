#pragma once
// What kind of program image a file holds, from its first bytes: the Wine build loads 32-bit
// Windows DLLs with the Windows loader and i386 ELF stand-ins with dlopen, and refuses the rest
// with the reason.

#include <string>

namespace tarvelo::dllhost {

enum class ImageKind { windows_i386, elf_i386, other };

struct ImageCheck {
  ImageKind kind = ImageKind::other;
  std::u16string problem;  // for `other`: why the file is no 32-bit DLL
};

ImageCheck check_image(const std::string& path);

}  // namespace tarvelo::dllhost
