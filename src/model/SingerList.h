#pragma once
// The singer index at a fixed list address. Replies are JSON arrays; singers are appended.

#include "RadioRequestObj.h"
#include "Singer.h"

#include <vector>

class SingerList : public RadioRequestObj {
    Q_OBJECT
public:
    explicit SingerList(QObject *parent = nullptr);

    std::vector<Singer> singers;

    // YES sends "api_url_static" to the list's address; NO does nothing.
    void refresh(bool send);
    // Appends the singers of a reply array ("name" under the combined search, else "singer").
    void fillFromArray(const QString &key, const fnd::Value &array);

private:
    static void installRow();
};
