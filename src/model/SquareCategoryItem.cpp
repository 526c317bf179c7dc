/*
 * Picks and builds the list object behind a block from its numeric data type, and converts a block
 * to and from its cached form. Two types are built in; the others come from a process-wide table,
 * so their makers must be registered before such a block is built or restored.
 */
#include "SquareCategoryItem.h"

#include "Channel.h"
#include "ModelSupport.h"
#include "UserList.h"

#include <map>
#include <mutex>

namespace {
// Created on first use, so registration during static initialisation of another source file does
// not depend on initialisation order.
std::mutex &makersMutex() {
    static std::mutex m;
    return m;
}
std::map<int, SquareCategoryItem::Maker> &makers() {
    static std::map<int, SquareCategoryItem::Maker> m;
    return m;
}
}  // namespace

void SquareCategoryItem::registerListClass(int dataType, Maker maker) {
    std::lock_guard lock(makersMutex());
    // A second registration for the same data type replaces the first.
    makers()[dataType] = std::move(maker);
}

std::shared_ptr<RadioRequestObj> SquareCategoryItem::makeList(int dataType) {
    if (dataType == 2)
        return ModelSupport::makeModel<UserList>();
    if (dataType == 5)
        return ModelSupport::makeModel<Channel>();
    // The maker is copied under the lock and called after its release, so a maker may itself use
    // makeList or registerListClass without deadlocking on this non-recursive mutex.
    Maker maker;
    {
        std::lock_guard lock(makersMutex());
        auto it = makers().find(dataType);
        if (it != makers().end())
            maker = it->second;
    }
    return maker ? maker() : nullptr;
}

QString SquareCategoryItem::listReplyKey(int dataType) {
    switch (dataType) {
    case 2: return QStringLiteral("api_get_user_list");
    case 4:
    case 16: return QStringLiteral("api_weibo_list");
    case 13: return QStringLiteral("content.live.xxx");
    default: return QString();
    }
}

fnd::Value SquareCategoryItem::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.setInteger(type, QStringLiteral("type"));
    if (rrobj) {
        // Stored beside the list as well, because fromDict needs the data type to choose the class
        // before it can read the list.
        d.setInteger(rrobj->dataType, QStringLiteral("data_type"));
        d.set("rrobj", rrobj->toDict());
    }
    return d;
}

void SquareCategoryItem::fromDict(const fnd::Value &d) {
    type = int(d.integerForKey("type"));
    const int dataType = int(d.integerForKey("data_type"));
    // Only type 3 gets a typed list. Other types, and a type 3 block whose data type has no maker,
    // fall back to the plain list class below.
    rrobj = type == 3 ? makeList(dataType) : nullptr;
    if (!rrobj)
        rrobj = ModelSupport::makeModel<RadioRequestObj>();
    rrobj->fromDict(d.dictionaryForKey(QStringLiteral("rrobj")));
}
