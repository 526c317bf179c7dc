#pragma once
// The table index path of the user-interface layer (with a stand-in while the layer's tables are
// not there yet).
#if __has_include("IndexPath.h")
#include "IndexPath.h"
#else
namespace ui {
struct IndexPath {
    int section = -1;
    int row = -1;
    static IndexPath make(int row, int section) { return IndexPath{section, row}; }
    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const IndexPath &o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath &o) const { return !(*this == o); }
};
}  // namespace ui
#endif
