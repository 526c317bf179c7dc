/*
 * Lets a shared post be played by passing play item questions on to it at the moment they are
 * asked. Nothing is cached here, so a later change to the post shows at the next call. The answer
 * to a verification request is handed on with the item in the post's place.
 */
#include "WeiBoPlayItem.h"

#include "WeiBo.h"

// The post must not be null: the forwarding methods use post_ without a check.
WeiBoPlayItem::WeiBoPlayItem(std::shared_ptr<WeiBo> post) : post_(std::move(post)) {}
WeiBoPlayItem::~WeiBoPlayItem() = default;

QUrl WeiBoPlayItem::pictureURL() { return post_->pictureURL(); }
QString WeiBoPlayItem::singerName() { return post_->singerName(); }
QString WeiBoPlayItem::singerName2() { return post_->singerName2(); }
QString WeiBoPlayItem::songName() { return post_->songName(); }
QUrl WeiBoPlayItem::songURL() { return post_->songURL(); }
QUrl WeiBoPlayItem::lycURL() { return post_->lycURL(); }
bool WeiBoPlayItem::isValid() { return post_->isValid(); }
QString WeiBoPlayItem::playUid() { return post_->playUid(); }
QString WeiBoPlayItem::titleContent() { return post_->titleContent(); }
QString WeiBoPlayItem::extension() { return post_->extension(); }
int WeiBoPlayItem::filePathType() { return post_->filePathType(); }
bool WeiBoPlayItem::verify(const QString &path) { return post_->verify(path); }
fnd::Value WeiBoPlayItem::toDict() { return post_->toDict(); }

void WeiBoPlayItem::getVerifyCode(VerifyBlock block) {
    std::weak_ptr<WeiBo> guard = post_;
    post_->getVerifyCode([this, guard, block = std::move(block)](WeiBo *, bool failed) {
        if (block && !guard.expired()) block(this, failed);
    });
}
