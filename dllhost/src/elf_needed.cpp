/*
 * Lists the libraries a 32-bit little-endian ELF file names as needed, by reading its bytes and
 * without loading it. The program headers give the loaded segments and the dynamic segment; the
 * dynamic entries give the name offsets and the address of the string table, which is turned into
 * a file offset before the names are cut out. A file that cannot be read or parsed gives an empty
 * list, just like one that needs nothing.
 */
#include "tarvelo/dllhost/host/elf_needed.h"

#include <elf.h>

#include <cstring>
#include <optional>

#include "library_bytes.h"

namespace tarvelo::dllhost {

namespace {

// The file offset of a virtual address inside one of the loaded segments.
std::optional<std::uint64_t> file_offset(const std::vector<Elf32_Phdr>& loads, std::uint32_t address) {
  // The first test keeps the subtraction from wrapping. With p_vaddr 0x1000, p_offset 0x400 and
  // p_filesz 0x200, address 0x1010 gives 0x410, while 0x1200 is already outside.
  for (const Elf32_Phdr& p : loads)
    if (address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz)
      return std::uint64_t(p.p_offset) + (address - p.p_vaddr);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> elf_needed_libraries(const std::string& path) {
  const std::optional<std::string> read = read_library_bytes(path);
  if (!read) return {};
  const std::string& bytes = *read;

  const auto header = read_at<Elf32_Ehdr>(bytes, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS32 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
      header->e_phentsize < sizeof(Elf32_Phdr))
    return {};
  std::vector<Elf32_Phdr> loads;
  std::optional<Elf32_Phdr> dynamic;
  for (std::uint32_t i = 0; i < header->e_phnum; ++i) {
    const auto p =
        read_at<Elf32_Phdr>(bytes, std::uint64_t(header->e_phoff) + std::uint64_t(i) * header->e_phentsize);
    if (!p) return {};
    if (p->p_type == PT_LOAD) loads.push_back(*p);
    if (p->p_type == PT_DYNAMIC) dynamic = p;
  }
  if (!dynamic) return {};

  // Offsets are only collected here, because DT_STRTAB may come after the DT_NEEDED entries that
  // depend on it.
  std::vector<std::uint32_t> needed;
  std::optional<std::uint32_t> strtab;
  std::uint32_t strsz = 0;
  for (std::uint64_t at = dynamic->p_offset;
       at + sizeof(Elf32_Dyn) <= std::uint64_t(dynamic->p_offset) + dynamic->p_filesz;
       at += sizeof(Elf32_Dyn)) {
    const auto d = read_at<Elf32_Dyn>(bytes, at);
    if (!d || d->d_tag == DT_NULL) break;
    if (d->d_tag == DT_NEEDED) needed.push_back(d->d_un.d_val);
    if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
    if (d->d_tag == DT_STRSZ) strsz = d->d_un.d_val;
  }
  if (!strtab) return {};
  const auto table = file_offset(loads, *strtab);
  if (!table || *table >= bytes.size()) return {};
  // Without a DT_STRSZ entry the size stays 0, so the table ends where it begins and no name is
  // returned.
  const std::uint64_t table_end = std::min<std::uint64_t>(bytes.size(), *table + strsz);

  std::vector<std::string> names;
  for (std::uint32_t offset : needed) {
    const std::uint64_t begin = *table + offset;
    if (begin >= table_end) continue;
    const char* name = bytes.data() + begin;
    // The search stops at the table's end; a name with no terminator before it is skipped.
    const auto* end =
        static_cast<const char*>(std::memchr(name, '\0', static_cast<std::size_t>(table_end - begin)));
    if (!end) continue;
    names.emplace_back(name, end);
  }
  return names;
}

}  // namespace tarvelo::dllhost
