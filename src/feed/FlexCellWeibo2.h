#pragma once
// Two posts side by side (the "Weibo" cell of a two-item row), 125 points high. Tapping an
// author's picture sends a "weibo" click with that post's item.

#include "FlexCell.h"

class FlexWeiboView;
namespace ui {
class Control;
}

class FlexCellWeibo2 : public FlexCell {
    Q_OBJECT
public:
    static constexpr double kNameCap = 105, kNameCapVerified = 85;
    explicit FlexCellWeibo2(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &) { return 125; }
    void setData(const FlexRow &row) override;

    FlexWeiboView *weiboViewLeft() const { return left_; }
    FlexWeiboView *weiboViewRight() const { return right_; }
    void onClicked(ui::Control *sender);

private:
    FlexWeiboView *left_ = nullptr;
    FlexWeiboView *right_ = nullptr;
};
