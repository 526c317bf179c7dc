/*
 * Fills a list of items from a server reply and lets one of them become the target of the next
 * request. The steps installed by the constructor adjust the outgoing parameters and pass the
 * decoded reply to fillListReply, which keeps the items that can be opened. selectItem then takes
 * the address and codes from that list, so it has an effect only once items are present.
 */
#include "RadioRequestObj.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ParserItem.h"

RadioRequestObj::RadioRequestObj(QObject *parent) : RequestObj(parent) { installRow(); }

void RadioRequestObj::installRow() {
    // The static local makes the installation run once, at the first construction; later objects
    // share the same steps.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("RadioRequestObj"),
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.category.toplist"))
                args.request->getParameter.set("type", "category");
        },
        [](ParseArgs &args) { static_cast<RadioRequestObj *>(args.model)->fillListReply(args.dict); });
    Q_UNUSED(installed);
}

bool RadioRequestObj::isSupport() const {
    return (dataType >= 1 && dataType <= 15) || (dataType >= 101 && dataType <= 107);
}

void RadioRequestObj::fillListReply(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    if (d.contains(QStringLiteral("title")))
        title = d.QVMStringForKey("title");
    // An "is_self" reply updates at most the title; the counts and the items already held stay.
    if (d.boolForKey(QStringLiteral("is_self")))
        return;
    itemCount = int(d.integerForKey("total"));
    rows = int(d.integerForKey("rows"));
    columns = int(d.integerForKey("columns"));
    selected = int(d.integerForKey("select"));
    items.clear();
    const fnd::Value list = d.arrayForKey(QStringLiteral("items"));
    for (const fnd::Value &e : list) {
        if (!e.isDictionary())
            continue;
        RadioItem item;
        item.fromReplyItem(e);
        // The item's own check applies, which is wider than this class's: code 16 is kept here.
        // Skipped entries can leave fewer items than `itemCount`.
        if (item.isSupport())
            items.push_back(std::move(item));
    }
}

void RadioRequestObj::selectItem(int index) {
    if (index < 0 || index >= int(items.size()))
        return;
    const RadioItem &item = items[size_t(index)];
    setDirectAPIPath(item.fullPath());
    dataType = item.dataType;
    accessType = item.accessType;
    selected = index;
}

// A null string equals nothing, not even another null, so two items that both lack an image are
// never equal. View type and times are not compared.
bool RadioRequestObj::isEqualItem(const RadioItem &a, const RadioItem &b) {
    auto same = [](const QString &x, const QString &y) { return !x.isNull() && !y.isNull() && x == y; };
    return same(a.url, b.url) && same(a.title, b.title) && same(a.keywords, b.keywords) && same(a.image, b.image) &&
           a.dataType == b.dataType && a.accessType == b.accessType;
}

fnd::Value RadioRequestObj::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", uid());
    if (!directAPIPath().isNull())
        d.set("base_url", directAPIPath());
    d.setInteger(dataType, QStringLiteral("data_type"));
    d.setInteger(accessType, QStringLiteral("access_type"));
    d.setInteger(viewType, QStringLiteral("view_type"));
    d.setInteger(selected, QStringLiteral("selected"));
    if (!title.isNull())
        d.set("title", title);
    fnd::Value list = fnd::Value::array();
    for (const RadioItem &item : items)
        list.append(item.toDict());
    d.set("items", list);
    return d;
}

void RadioRequestObj::fromDict(const fnd::Value &d) {
    setDirectAPIPath(d.QVMStringForKey("base_url"));
    dataType = int(d.integerForKey("data_type"));
    accessType = int(d.integerForKey("access_type"));
    viewType = int(d.integerForKey("view_type"));
    selected = int(d.integerForKey("selected"));
    title = d.QVMStringForKey("title");
    items.clear();
    // Cached items are taken back without the isSupport check that fillListReply makes.
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("items"))) {
        RadioItem item;
        item.fromDict(e);
        items.push_back(std::move(item));
    }
}
