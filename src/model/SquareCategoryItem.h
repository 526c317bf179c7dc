#pragma once
// One block of a board: an advertisement block (1), a plaza block (2) or a typed list block (3),
// with the list behind it.
//
// Typed lists of other areas (rooms, timelines) join by registering a maker for their data type,
// so the boards build them without this folder depending on those areas.

#include "CacheCoding.h"
#include "Value.h"

#include <functional>
#include <memory>

class RadioRequestObj;

class SquareCategoryItem : public CacheCoding {
public:
    int type = 0;
    std::shared_ptr<RadioRequestObj> rrobj;

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // A list object for a typed block: 2 people, 5 channel, registered makers for the others;
    // null when nothing makes that data type.
    using Maker = std::function<std::shared_ptr<RadioRequestObj>()>;
    static void registerListClass(int dataType, Maker maker);
    static std::shared_ptr<RadioRequestObj> makeList(int dataType);
    // The API key a typed block's list is filled under (empty for the channel, which uses the board's).
    static QString listReplyKey(int dataType);
};
