#include "Square.h"

void Square::refresh() {
    items.clear();
    doAPI(QStringLiteral("content.category.toplist"));
}

void Square::refreshByStaticURL() { doAPI(QStringLiteral("api_url_static")); }
