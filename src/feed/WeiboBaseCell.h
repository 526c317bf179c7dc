#pragma once
// The base of every post-type row (feed post row, comment row, replies-to-me row, compact row):
// the display text the list computed for the row, a row kind the owning list may set, and the
// listener of the row's taps (weak).

#include "TableViewCell.h"
#include "WeakRef.h"

class WeiboCellDelegate;

class WeiboBaseCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit WeiboBaseCell(const QString &reuseIdentifier);
    ~WeiboBaseCell() override;

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    QString content() const { return content_; }
    void setContent(const QString &content) { content_ = content; }
    WeiboCellDelegate *weiboCellDelegate() const { return delegate_.get(); }
    void setWeiboCellDelegate(WeiboCellDelegate *delegate) { delegate_ = delegate; }

private:
    int type_ = 0;
    QString content_;
    ui::WeakRef<WeiboCellDelegate> delegate_;
};
