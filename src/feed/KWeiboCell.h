#pragma once
// The tagged post row: a plain table row that keeps the holder of its views (WeiBoHolder3) for
// as long as it lives. headImageDelegate is kept for its owner; the row never calls it.

#include "TableViewCell.h"

#include <QPointer>

#include <memory>

class WeiBoHolder3;

class KWeiboCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "WeiboCell3";

    explicit KWeiboCell(std::unique_ptr<WeiBoHolder3> holder);
    ~KWeiboCell() override;

    WeiBoHolder3 *holder() const { return holder_.get(); }
    QObject *headImageDelegate() const { return headImageDelegate_; }
    void setHeadImageDelegate(QObject *d) { headImageDelegate_ = d; }

private:
    std::unique_ptr<WeiBoHolder3> holder_;
    QPointer<QObject> headImageDelegate_;
};
