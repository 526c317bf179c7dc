/*
 * Turns an address inside an ELF file into "function + 0xoffset" by mapping the file and walking
 * its section headers. symbolize() checks the header, then passes each symbol table with its
 * linked string table to searchTable(), which returns the first function covering the address.
 * File contents are reached through ElfView, whose pointer is valid only while the QFile in
 * symbolize() lives. An empty string is the one answer for both "not found" and "unreadable".
 */
#include "ElfSymbolizer.h"

#include <QFile>

#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <cstdlib>

namespace {

// A read-only view of the mapped file that refuses every read outside it.
struct ElfView {
    const uchar *data = nullptr;
    std::uint64_t size = 0;
    template <typename T>
    bool read(std::uint64_t offset, T &out) const {
        // Testing offset first keeps the subtraction from wrapping; offset + sizeof(T) could
        // overflow with a huge offset taken from a damaged file.
        if (offset > size || sizeof(T) > size - offset)
            return false;
        // Copied rather than cast, because a file offset need not be aligned for T.
        std::memcpy(&out, data + offset, sizeof(T));
        return true;
    }
    // A NUL-terminated name inside [start, start + length) of the file.
    QString name(std::uint64_t start, std::uint64_t length, std::uint32_t index) const {
        if (start > size || length > size - start || index >= length)
            return QString();
        const char *s = reinterpret_cast<const char *>(data + start + index);
        const std::uint64_t room = length - index;
        const void *end = std::memchr(s, '\0', room);
        // A name that runs to the end of its table without a terminator is refused, so the scan
        // never leaves the table.
        if (!end)
            return QString();
        return QString::fromUtf8(s, int(static_cast<const char *>(end) - s));
    }
};

QString demangled(const QString &name) {
    int status = 0;
    char *out = abi::__cxa_demangle(name.toUtf8().constData(), nullptr, nullptr, &status);
    if (status != 0 || !out)
        return name;
    const QString result = QString::fromUtf8(out);
    // __cxa_demangle allocates its result with malloc, so it is released with free once copied.
    std::free(out);
    return result;
}

// Searches one symbol table section for the function covering vaddr.
QString searchTable(const ElfView &elf, const Elf64_Shdr &table, const Elf64_Shdr &strings, std::uint64_t vaddr) {
    // The loop below steps by sizeof(Elf64_Sym), so a table with another entry size would be
    // misread.
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_entsize == 0)
        return QString();
    const std::uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    for (std::uint64_t i = 0; i < count; ++i) {
        Elf64_Sym sym;
        if (!elf.read(table.sh_offset + i * sizeof(Elf64_Sym), sym))
            return QString();
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0)
            continue;
        // A symbol without a size matches only its exact start address.
        const std::uint64_t size = sym.st_size ? sym.st_size : 1;
        // The first test keeps the subtraction from wrapping. With st_value 0x1000 and size 0x20,
        // address 0x101c matches as "+ 0x1c" and 0x1020 does not.
        if (vaddr < sym.st_value || vaddr - sym.st_value >= size)
            continue;
        const QString name = elf.name(strings.sh_offset, strings.sh_size, sym.st_name);
        if (name.isEmpty())
            continue;
        return QStringLiteral("%1 + 0x%2").arg(demangled(name)).arg(vaddr - sym.st_value, 0, 16);
    }
    return QString();
}

}  // namespace

QString ElfSymbolizer::symbolize(const QString &path, std::uint64_t vaddr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(sizeof(Elf64_Ehdr)))
        return QString();
    ElfView elf;
    elf.size = std::uint64_t(file.size());
    elf.data = file.map(0, file.size());
    if (!elf.data)
        return QString();
    Elf64_Ehdr header;
    if (!elf.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return QString();
    // The full symbol table first (local functions too), then the dynamic one.
    for (const std::uint32_t wanted : {std::uint32_t(SHT_SYMTAB), std::uint32_t(SHT_DYNSYM)}) {
        for (std::uint32_t i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr section;
            if (!elf.read(header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), section))
                return QString();
            // sh_link is the index of the string table holding this table's names; one outside the
            // section headers makes the table unusable.
            if (section.sh_type != wanted || section.sh_link >= header.e_shnum)
                continue;
            Elf64_Shdr strings;
            if (!elf.read(header.e_shoff + std::uint64_t(section.sh_link) * sizeof(Elf64_Shdr), strings))
                return QString();
            const QString found = searchTable(elf, section, strings, vaddr);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}
