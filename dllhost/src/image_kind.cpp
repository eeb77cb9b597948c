#include "tarvelo/dllhost/host/image_kind.h"

#include "tarvelo/dllhost/host/host_text.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tarvelo::dllhost {

namespace {

constexpr std::uint16_t MACHINE_I386 = 0x014C;
constexpr std::uint16_t MACHINE_AMD64 = 0x8664;
constexpr std::uint16_t MAGIC_PE32 = 0x010B;
constexpr std::uint16_t MAGIC_PE32_PLUS = 0x020B;
constexpr std::uint16_t FILE_DLL = 0x2000;
constexpr std::uint8_t ELF_CLASS_32 = 1;
constexpr std::uint16_t ELF_MACHINE_386 = 3;

std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
  return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

ImageCheck refused(std::u16string why) { return {ImageKind::other, std::move(why)}; }

}  // namespace

ImageCheck check_image(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return refused(utf8_to_wide(path) + u": no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refused(utf8_to_wide(path) + u": the file cannot be read");
  std::vector<unsigned char> head(4096);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  in.clear();
  in.seekg(0, std::ios::end);
  const auto file_size = static_cast<std::uint64_t>(in.tellg());

  if (head.size() >= 20 && std::memcmp(head.data(),
                                       "\x7F"
                                       "ELF",
                                       4) == 0) {
    if (head[4] == ELF_CLASS_32 && u16(head, 18) == ELF_MACHINE_386) return {ImageKind::elf_i386, {}};
    return refused(u"not a 32-bit Windows DLL: an ELF file of another kind (a Linux library)");
  }
  if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z')
    return refused(u"not a 32-bit Windows DLL: no program image (no MZ header)");
  if (head.size() < 64) return refused(u"not a 32-bit Windows DLL: the image is cut short");
  const std::uint32_t pe = u32(head, 60);
  if (pe + 24 + 2 > head.size() || std::memcmp(head.data() + pe, "PE\0\0", 4) != 0)
    return refused(pe + 24 + 2 > file_size ? u"not a 32-bit Windows DLL: the image is cut short"
                                           : u"not a 32-bit Windows DLL: an MZ file without a PE header");
  const std::uint16_t machine = u16(head, pe + 4);
  const std::uint16_t sections = u16(head, pe + 6);
  const std::uint16_t optional_size = u16(head, pe + 20);
  const std::uint16_t flags = u16(head, pe + 22);
  const std::uint16_t magic = u16(head, pe + 24);
  if (machine == MACHINE_AMD64 || magic == MAGIC_PE32_PLUS)
    return refused(u"not a 32-bit Windows DLL: a 64-bit image");
  if (machine != MACHINE_I386 || magic != MAGIC_PE32)
    return refused(u"not a 32-bit Windows DLL: an image for another processor");
  if (!(flags & FILE_DLL)) return refused(u"not a 32-bit Windows DLL: a program, not a DLL");
  // The section table names where each section's bytes lie; an image cut short misses some.
  const std::size_t table = pe + 24 + optional_size;
  if (table + 40u * sections > head.size())
    return refused(u"not a 32-bit Windows DLL: the image is cut short");
  for (std::uint16_t i = 0; i < sections; ++i) {
    const std::size_t s = table + 40u * i;
    const std::uint64_t end = static_cast<std::uint64_t>(u32(head, s + 20)) + u32(head, s + 16);
    if (end > file_size) return refused(u"not a 32-bit Windows DLL: the image is cut short");
  }
  return {ImageKind::windows_i386, {}};
}

}  // namespace tarvelo::dllhost
