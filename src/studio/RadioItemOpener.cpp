/*
 * Routes a tapped item by its data type: 10 builds a sub-category screen from the item's fields,
 * anything else is handed back to the owner's own dispatcher.
 */
#include "RadioItemOpener.h"

#include "KBaseViewController.h"
#include "RadioItem.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"

void RadioItemOpener::open(KBaseViewController *owner, const RadioItem &item) {
    if (!owner)
        return;
    if (item.dataType == 10) {
        KBaseViewController *list = ScreenFactory::create(
            QStringLiteral("SongSubCategoryViewController"),
            fnd::Value{{"title", item.title},
                       {"category", fnd::Value{{"dataType", item.dataType}, {"url", item.url}, {"accessType", item.accessType}}}});
        list->setTitle(item.title);
        // lastPushed is set before the push, so it already names the new list while pushView runs.
        KBaseViewController::lastPushed = list;
        common::pushView(owner, list);
        return;
    }
    owner->pushRadioItemView(item);
}
