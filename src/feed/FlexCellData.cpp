/*
 * Works on the payload variant of list items: collects the posts of a row and describes a single
 * item as text.
 */
#include "FlexCellData.h"

#include "LiveUser.h"
#include "RadioItem.h"
#include "Room.h"
#include "SquareV3.h"
#include "WeiBo.h"

std::vector<std::shared_ptr<WeiBo>> FlexCellData::weibosFromCellData(const FlexRow &items) {
    std::vector<std::shared_ptr<WeiBo>> out;
    out.reserve(size_t(items.size()));
    // Null items and other payloads are skipped, so positions in the result need not match those
    // in the row.
    for (const FlexItem &item : items)
        if (auto w = item ? item->as<WeiBo>() : nullptr)
            out.push_back(std::move(w));
    return out;
}

QString FlexCellData::description() const {
    // Indexed by data.index(), so the order must follow the alternatives of Payload.
    static const char *const kNames[] = {"nil", "NSString", "WeiBo", "Room", "LiveUser", "RadioItem", "SquareV3"};
    const void *address = std::visit(
        [](const auto &v) -> const void * {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<V, QString>)
                return &v;
            else
                return v.get();
        },
        data);
    return QStringLiteral("dataclass %1<%2>, type %3")
        .arg(QString::fromLatin1(kNames[data.index()]))
        .arg(quintptr(address), 0, 16)
        .arg(type);
}
