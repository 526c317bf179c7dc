/*
 * Adapts a post to the interface the player works with, holding the post by shared ownership for
 * the item's whole life.
 */
#pragma once
// A post (WeiBo) as a play item: the work it carries.

#include "PlayItemDelegate.h"

#include <memory>

class WeiBo;

class WeiBoPlayItem : public PlayItemDelegate {
public:
    explicit WeiBoPlayItem(std::shared_ptr<WeiBo> post);
    ~WeiBoPlayItem() override;

    QUrl pictureURL() override;
    QString singerName() override;
    QString singerName2() override;
    QString songName() override;
    QUrl songURL() override;
    QUrl lycURL() override;
    bool isValid() override;
    QString playUid() override;
    QString titleContent() override;
    QString extension() override;
    int filePathType() override;
    void getVerifyCode(VerifyBlock block) override;
    bool verify(const QString &path) override;
    // Gives the wrapped class's name, not the wrapper's own.
    QString className() const override { return QStringLiteral("WeiBo"); }
    fnd::Value toDict() override;

    // Returns a reference to the member: copy the pointer to keep the post after the item is gone.
    const std::shared_ptr<WeiBo> &weibo() const { return post_; }

private:
    std::shared_ptr<WeiBo> post_;
};
