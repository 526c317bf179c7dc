#pragma once
// One item of a typed-item list: what it shows (a post, a room, a live user, a banner item, the
// banner holder, a marker text or a uid), the cell type that shows it, its position in the array
// it was made from, and extra display values (the empty-list note's "note", "image" and "tag").

#include "Image.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

class LiveUser;
class RadioItem;
class Room;
class SquareV3;
class WeiBo;

class FlexCellData;
using FlexItem = std::shared_ptr<FlexCellData>;
using FlexRow = QList<FlexItem>;

class FlexCellData {
public:
    using Payload = std::variant<std::monostate, QString, std::shared_ptr<WeiBo>, std::shared_ptr<Room>,
                                 std::shared_ptr<LiveUser>, std::shared_ptr<RadioItem>, std::shared_ptr<SquareV3>>;

    struct Info {
        QString note;
        ui::Image image;
        QString tag;
        bool isEmpty() const { return note.isNull() && image.isNull() && tag.isNull(); }
    };

    FlexCellData(Payload data, const QString &type, int index) : data(std::move(data)), type(type), index(index) {}
    static FlexItem make(Payload data, const QString &type, int index) {
        return std::make_shared<FlexCellData>(std::move(data), type, index);
    }

    // One item per element, in order, all of `type`, indexed 0, 1, 2 ...; empty for no elements.
    template <class T>
    static FlexRow dataWithArray(const std::vector<std::shared_ptr<T>> &array, const QString &type) {
        FlexRow out;
        out.reserve(qsizetype(array.size()));
        int i = 0;
        for (const auto &e : array)
            out.append(make(Payload(e), type, i++));
        return out;
    }
    // The post of each item that carries one, in order.
    static std::vector<std::shared_ptr<WeiBo>> weibosFromCellData(const FlexRow &items);

    // The payload as T, or null when it is something else.
    template <class T>
    std::shared_ptr<T> as() const {
        const auto *p = std::get_if<std::shared_ptr<T>>(&data);
        return p ? *p : nullptr;
    }
    // The marker text, or a null string for any other payload.
    QString text() const {
        const auto *p = std::get_if<QString>(&data);
        return p ? *p : QString();
    }
    // "dataclass <class><address>, type <type>".
    QString description() const;

    Payload data;
    QString type;
    int index = 0;
    Info info;
};
