/*
 * Requests square items by category or static key; only refresh() empties the list first.
 */
#include "Square.h"

#include "ModelSupport.h"

void Square::refresh() {
    items.clear();
    doAPI(QStringLiteral("content.category.toplist"));
}

void Square::refreshByStaticURL() { doAPI(ModelSupport::kStaticKey); }
