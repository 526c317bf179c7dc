#pragma once
// One entry of the studio's category page.

#include <QString>

class MainCategoryItem {
public:
    int api_type = 0;
    QString static_url, count, title, key, type, img_url;
};
