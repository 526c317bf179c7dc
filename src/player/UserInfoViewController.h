#pragma once
// The post detail page: the played post's author, text and counts over two tabbed lists, the
// comments on the post and its forwards, with the reply box at the bottom. The player container
// keeps one under the player page and refreshes it each time the page is revealed; the player
// page's comment button pushes one of its own for the played post.

#include "KBaseViewController.h"

#include <QPointer>

class WeiBo;

class UserInfoViewController : public KBaseViewController {
    Q_OBJECT
public:
    explicit UserInfoViewController(QObject *parent = nullptr);
    ~UserInfoViewController() override;

    // The post to show before the page appears (a guarded reference: the post may go first).
    void setWeibo(WeiBo *weibo);
    WeiBo *weibo() const;

    // (Re)loads everything for the play list's current post.
    void refresh();

private:
    QPointer<WeiBo> weibo_;
};
