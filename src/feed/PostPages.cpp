/*
 * Merges a finished list reply into the rows on screen in one of three ways: a next page goes
 * below, newer posts go on top, or the page replaces what was held.
 */
#include "PostPages.h"

#include "WeiBo.h"
#include "WeiBoList.h"

#include <QSet>
#include <QString>

PostPages::Rows PostPages::joined(const Rows &held, WeiBoList &list) {
    const bool next = list.action() == 0;
    const bool tooManyNew = !next && !list.isAfresh() && list.total_new() > list.limit();
    const bool replace = !next && (list.isAfresh() || held.empty() || tooManyNew);
    if (tooManyNew)
        list.setTotal(list.limit() + 1);   // more can be loaded below the new page
    QSet<QString> shown;
    if (!replace)
        for (const auto &p : held)
            if (p)
                shown.insert(p->tid());
    Rows page;
    for (const auto &p : list.weiboList()) {
        // A post with an empty id is not matched against others, so several can stand together;
        // null entries are dropped.
        if (!p || (!p->tid().isEmpty() && shown.contains(p->tid())))
            continue;
        shown.insert(p->tid());
        page.push_back(p);
    }
    if (replace)
        return page;
    Rows rows = next ? held : page;
    const Rows &after = next ? page : held;
    rows.insert(rows.end(), after.begin(), after.end());
    return rows;
}
