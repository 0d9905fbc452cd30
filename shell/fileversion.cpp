/*
 * Reads a 64-bit little-endian ELF file's section header table and finds the section named
 * kVersionSectionName. It returns that section's bytes up to the first NUL. Every header read goes
 * through readAt, which checks offset and size against the file length first, so a short or
 * malformed file gives "".
 */
#include "shell/fileversion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Tests offset > fileSize before subtracting, so fileSize - offset cannot wrap. With fileSize 100,
// offset 96 and an 8-byte T, 8 > 4 refuses the read.
template <typename T>
bool readAt(std::ifstream& in, std::uint64_t offset, T& out, std::uint64_t fileSize) {
  if (offset > fileSize || sizeof(T) > fileSize - offset) return false;
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof(T)));
}

}  // namespace

std::string FABGETFILEVERSION(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end <= 0) return {};
  const auto fileSize = static_cast<std::uint64_t>(end);

  Elf64_Ehdr eh{};
  if (!readAt(in, 0, eh, fileSize)) return {};
  // e_shentsize must equal sizeof(Elf64_Shdr), so index * sizeof(Elf64_Shdr) below lands on real
  // table entries.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
    return {};

  auto section = [&](unsigned index, Elf64_Shdr& sh) {
    return readAt(in, eh.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr), sh, fileSize);
  };
  Elf64_Shdr names{};
  if (!section(eh.e_shstrndx, names) || names.sh_offset > fileSize ||
      names.sh_size > fileSize - names.sh_offset)
    return {};
  std::vector<char> nameTable(names.sh_size);
  in.seekg(static_cast<std::streamoff>(names.sh_offset));
  if (!in.read(nameTable.data(), static_cast<std::streamsize>(nameTable.size()))) return {};

  const std::string wanted = kVersionSectionName;
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh{};
    if (!section(i, sh)) return {};
    if (sh.sh_name >= nameTable.size()) continue;
    const char* name = nameTable.data() + sh.sh_name;
    const std::size_t room = nameTable.size() - sh.sh_name;
    // strnlen is bounded by room, so a name with no NUL before the table's end is not read past
    // it. The exact length test keeps a longer name with the same prefix from matching.
    if (strnlen(name, room) != wanted.size() || wanted.compare(0, wanted.size(), name, wanted.size()) != 0)
      continue;
    // A matching section with no file bytes, out of range, or over 256 bytes ends the search with
    // "" instead of trying later sections.
    if (sh.sh_type == SHT_NOBITS || sh.sh_offset > fileSize || sh.sh_size > fileSize - sh.sh_offset ||
        sh.sh_size > 256)
      return {};
    std::string text(sh.sh_size, '\0');
    in.seekg(static_cast<std::streamoff>(sh.sh_offset));
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return {};
    // Trailing NUL padding is cut, so a section holding "1.2\0\0" returns "1.2".
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
  }
  return {};
}
