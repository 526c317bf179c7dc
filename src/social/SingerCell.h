#pragma once
// A singer row of the people list: picture (tag 1), name (tag 2) and the end-of-list shadow
// (tag 10) shown on the list's very last row only.

#include "TableViewCell.h"

class Singer;

class SingerCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "SingerCell";
    enum Tag { PictureTag = 1, NameTag = 2, ShadowTag = 10 };

    SingerCell();
    void showSinger(const Singer &singer, bool last);
};
