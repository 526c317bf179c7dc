/*
 * Writes the paging part of a request into the caller's query. An action other than 0 or 1 adds no
 * field, so that request goes out unpaged.
 */
#include "LivePaging.h"

#include "ModelSupport.h"

void LivePaging::pageParameter(fnd::Value &query, int action, int pageNext) {
    if (action == 0)
        query.set("page", QString::number(pageNext));
    else if (action == 1)
        query.set("page", QStringLiteral("1"));
}

void LivePaging::idWindow(fnd::Value &query, int action, const QString &idMax, const QString &idMin) {
    if (action == 0)
        ModelSupport::setIfSet(query, QStringLiteral("id_max"), idMax);
    else if (action == 1)
        ModelSupport::setIfSet(query, QStringLiteral("id_min"), idMin);
}
