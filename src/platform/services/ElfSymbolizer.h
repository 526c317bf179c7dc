#pragma once
// Names the function at an offset of an ELF file (an executable or a shared library) from its
// symbol table, for call stacks recorded by a process that has since ended. Reads the file with
// bounds checks on every table: a damaged or foreign file gives no name, never a crash.

#include <QString>

#include <cstdint>

class ElfSymbolizer {
public:
    ElfSymbolizer() = delete;

    // "function + 0x1c" (C++ names demangled) for the virtual address `vaddr` of the file at
    // `path`, or an empty string when the file has no function there.
    static QString symbolize(const QString &path, std::uint64_t vaddr);
};
