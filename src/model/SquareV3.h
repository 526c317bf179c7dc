#pragma once
// A board: the blocks of the studio categories, the plaza, the live board, the home banners,
// launch images or a sub-category page, each block a list filled in place from the same reply.
// The board's "tag" is sent back with the next request. An error reply fails the request
// (status 4) so no empty board is shown or cached.

#include "CacheCoding.h"
#include "RequestObj.h"
#include "SquareCategoryItem.h"

#include <vector>

class SquareV3 : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit SquareV3(QObject *parent = nullptr);

    std::vector<SquareCategoryItem> allItems;

    void refresh();              // "content.category.aod_yq"
    void refreshLive();          // "content.category.aod_live"
    void refreshWithSquare();    // "content.category.board"
    void refreshWithHome();      // "content.common.homepage"
    void refreshWithBanner();    // "content.common.banner"
    void refreshLaunchView();    // "content.common.flashscreen"
    void refreshByStaticURL();   // "api_url_static"

    void gotoNextPage() {}
    bool hasMoreData() const { return false; }
    void reset() { allItems.clear(); }
    void clearList() { allItems.clear(); }
    void fillWithArray(const std::vector<SquareCategoryItem> &items) { allItems = items; }

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // The board reply on a decoded dictionary.
    void fillFromReply(const QString &key, const fnd::Value &d, class BaseAPI *api);

private:
    static void installRow();
};
