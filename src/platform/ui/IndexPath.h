#pragma once
// A row in a section of a table.

#include <QHashFunctions>

namespace ui {

struct IndexPath {
    int section = -1;
    int row = -1;
    static IndexPath make(int row, int section) { return IndexPath{section, row}; }   // row first, as screens write it
    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const IndexPath &o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath &o) const { return !(*this == o); }
    bool operator<(const IndexPath &o) const { return section != o.section ? section < o.section : row < o.row; }
};

inline size_t qHash(const IndexPath &p, size_t seed = 0) { return ::qHash((qint64(p.section) << 32) ^ p.row, seed); }

}  // namespace ui
