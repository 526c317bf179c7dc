#pragma once
// One post large (the "Weibo" cell of a one-item row), 200 points high. Tapping the author's
// picture sends a "weibo" click with the post's item.

#include "FlexCell.h"

class FlexWeiboView;
namespace ui {
class Control;
}

class FlexCellWeibo1 : public FlexCell {
    Q_OBJECT
public:
    static constexpr double kNameCap = 500;
    explicit FlexCellWeibo1(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &) { return 200; }
    void setData(const FlexRow &row) override;

    FlexWeiboView *weiboCellView() const { return post_; }
    // The author's picture sends the item; any other sender a "weibo" click without data.
    void onClicked(ui::Control *sender);

private:
    FlexWeiboView *post_ = nullptr;
};
