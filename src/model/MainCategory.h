#pragma once
// The studio's category page ("content.category.aod_yq"): normal and recommended entries. A
// finished reply is kept in "main_category.json"; a failed request falls back to that copy.

#include "MainCategoryItem.h"
#include "RequestObj.h"

#include <vector>

class MainCategory : public RequestObj {
    Q_OBJECT
public:
    explicit MainCategory(QObject *parent = nullptr);

    std::vector<MainCategoryItem> itemList_normal;
    std::vector<MainCategoryItem> itemList_recommand;

    void refresh();
    bool afterRequest(int status) override;
    static QString cacheFile();

private:
    static void installRow();
};
