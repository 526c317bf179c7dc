/*
 * Turns a board reply into blocks whose lists are already filled from that same reply. The refresh
 * methods differ only in the API key they pass on; the steps installed by the constructor add the
 * tag to the request and hand the reply to fillFromReply. The cached form holds the blocks but not
 * the tag.
 */
#include "SquareV3.h"

#include "BaseAPI.h"
#include "Channel.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "RadioRequestObj.h"
#include "UserList.h"

SquareV3::SquareV3(QObject *parent) : RequestObj(parent) { installRow(); }

void SquareV3::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("SquareV3"),
        [](ParseArgs &args) {
            auto *self = static_cast<SquareV3 *>(args.model);
            if (!self->tag().isEmpty())
                args.request->getParameter.set("tag", self->tag());
        },
        [](ParseArgs &args) {
            // Returning here leaves allItems as it was, since fillFromReply is not reached.
            if (ModelSupport::failOnErrorReply(args))
                return;
            static_cast<SquareV3 *>(args.model)->fillFromReply(args.key, args.dict, args.api);
        });
    Q_UNUSED(installed);
}

void SquareV3::fillFromReply(const QString &key, const fnd::Value &d, BaseAPI *api) {
    // Blocks are collected locally and moved into allItems after the loop, so the old board is
    // replaced as a whole.
    std::vector<SquareCategoryItem> blocks;
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("items"))) {
        if (!e.isDictionary())
            continue;
        SquareCategoryItem block;
        const QString type = e.QVMStringForKey("type");
        // An item whose type reads as null is handled like a plaza item: "adv" gives block type 1,
        // null and "square" give 2.
        if (type.isNull() || type == QLatin1String("adv") || type == QLatin1String("square")) {
            auto list = ModelSupport::makeModel<RadioRequestObj>();
            list->dataType = 8;
            list->fillListReply(e);
            block.rrobj = list;
            block.type = type == QLatin1String("adv") ? 1 : 2;
        } else if (type == QLatin1String("square_item")) {
            const int dataType = int(e.integerForKey("data_type"));
            std::shared_ptr<RadioRequestObj> list = SquareCategoryItem::makeList(dataType);
            // The casts here and in the next branch rely on makeList building a Channel for 5 and
            // a UserList for 2; change them together.
            if (list && dataType == 5) {
                auto *channel = static_cast<Channel *>(list.get());
                channel->initWithURLAndTitle(e.QVMStringForKey("url"), QStringLiteral(""));
                channel->dataType = 5;
                // The channel reads the nested "result" dictionary, while the other list kinds are
                // given the whole item.
                channel->fillFromReply(e.dictionaryForKey(QStringLiteral("result")));
            } else if (list && dataType == 2) {
                static_cast<UserList *>(list.get())->fillFromReply(SquareCategoryItem::listReplyKey(2), e);
                list->dataType = dataType;
            } else if (list) {
                // Registered lists are filled by the reply step of their own class, found through
                // listReplyKey. Without an api they stay unfilled, but the block still gets its
                // title and address below.
                if (api)
                    api->parseRetDict(SquareCategoryItem::listReplyKey(dataType), list.get(), e);
                // Set after the parse, so the item's data type stands whatever the reply step
                // stored.
                list->dataType = dataType;
            }
            if (list) {
                // These fields come from the item and are applied after the fill, so they win over
                // values the fill may have set.
                list->accessType = int(e.integerForKey("access_type"));
                list->viewType = int(e.integerForKey("view_type"));
                list->title = e.QVMStringForKey("title");
                list->setDirectAPIPath(e.QVMStringForKey("url"));
            }
            block.rrobj = list;
            block.type = 3;
        }
        // Drops items of an unknown type and typed items without a maker, both of which have no
        // list, as well as lists that report themselves unsupported.
        if (block.rrobj && block.rrobj->isSupport())
            blocks.push_back(std::move(block));
    }
    allItems = std::move(blocks);
    // A reply without "tag" keeps the earlier one, which then goes out with the next request.
    if (d.contains(QStringLiteral("tag")))
        setTag(d.QVMStringForKey("tag"));
    Q_UNUSED(key);
}

void SquareV3::refresh() { doAPI(QStringLiteral("content.category.aod_yq")); }
void SquareV3::refreshLive() { doAPI(QStringLiteral("content.category.aod_live")); }
void SquareV3::refreshWithSquare() { doAPI(QStringLiteral("content.category.board")); }
void SquareV3::refreshWithHome() { doAPI(QStringLiteral("content.common.homepage")); }
void SquareV3::refreshWithBanner() { doAPI(QStringLiteral("content.common.banner")); }
void SquareV3::refreshLaunchView() { doAPI(QStringLiteral("content.common.flashscreen")); }
void SquareV3::refreshByStaticURL() { doAPI(ModelSupport::kStaticKey); }

fnd::Value SquareV3::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", "0");
    fnd::Value list = fnd::Value::array();
    for (const SquareCategoryItem &b : allItems)
        list.append(b.toDict());
    d.set("items", list);
    return d;
}

void SquareV3::fromDict(const fnd::Value &d) {
    allItems.clear();
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("items"))) {
        SquareCategoryItem b;
        b.fromDict(e);
        allItems.push_back(std::move(b));
    }
}
