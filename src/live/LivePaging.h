#pragma once
// The paging fields the live-room lists share: what a request sends to ask for a page, and what
// a reply's result says about the page it holds. Lists keep their own fields of the same names
// ("page", "page_next", ...), which screens read directly.

#include "Value.h"

#include <QString>

class LivePaging {
public:
    LivePaging() = delete;

    // "page" of a page-numbered request: "1" on a refresh (action 1), `pageNext` for the next
    // page (action 0).
    static void pageParameter(fnd::Value &query, int action, int pageNext);
    // The id window of an id-bounded request: "id_max" for the next page (action 0), "id_min" on a
    // refresh (action 1), each only when set.
    static void idWindow(fnd::Value &query, int action, const QString &idMax, const QString &idMin);

    // Reads "page", "page_next", "page_previous", "offset", "limit", "page_count", "count" and,
    // when asked, "total" of a reply's result into the list's fields of the same names. A result
    // without "limit" keeps the page size, so the next page never asks for nothing.
    template <class List>
    static void read(List &list, const fnd::Value &result, bool withTotal) {
        list.page = int(result.integerForKey(QStringLiteral("page")));
        list.page_next = int(result.integerForKey(QStringLiteral("page_next")));
        list.page_previous = int(result.integerForKey(QStringLiteral("page_previous")));
        list.offset = int(result.integerForKey(QStringLiteral("offset")));
        if (result.contains(QStringLiteral("limit")))
            list.limit = int(result.integerForKey(QStringLiteral("limit")));
        list.page_count = int(result.integerForKey(QStringLiteral("page_count")));
        list.count = int(result.integerForKey(QStringLiteral("count")));
        if (withTotal)
            list.total = int(result.integerForKey(QStringLiteral("total")));
    }
};
