/*
 * Keeps the rows of a post table and works out what text a row shows and where a tap leads. In a
 * type 6 list rememberNicknames has to run after the rows are set, because contentForWeibo only
 * reads the name map. Taps find their post on the sending control rather than by index path, and
 * open pages through ownerScreen, doing nothing when either is missing.
 */
#include "PostRowHelper.h"

#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "HatRefreshHeadView.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "PYXRefreshTableHeaderView.h"
#include "TableView.h"
#include "UIAsyncImageView.h"
#include "Value.h"
#include "WeiBo.h"

PostRowHelper::PostRowHelper() { nicknames_.reserve(40); }

PostRowHelper::~PostRowHelper() = default;

PYXRefreshTableHeaderView *PostRowHelper::pyxView() const { return pyxView_.data(); }

bool PostRowHelper::takeHeader(PYXRefreshTableHeaderView *header) {
    // The comparison comes first so that giving the current header again does not delete it.
    if (header == pyxView_)
        return false;
    if (pyxView_)
        pyxView_->removeFromSuperviewAndDelete();
    pyxView_ = header;
    return header != nullptr;
}

void PostRowHelper::placeHeader(ui::TableView *table) {
    if (!pyxView_ || !table)
        return;
    const double h = table->bounds().height(), w = table->frame().width();
    // The negative y puts the header's bottom edge at 0: in a table 400 high it spans -400 to 0,
    // out of sight until the content is pulled down.
    pyxView_->setFrame(QRectF(0, -h, w, h));
    table->addSubview(pyxView_);
}

// The result is a bare pointer into rows_, so it must not be kept across a setSourceData that may
// drop the post.
WeiBo *PostRowHelper::weiboForIndexPath(const ui::IndexPath &path) const {
    if (path.section != rowSection() || path.row < 0 || path.row >= int(rows_.size()))
        return nullptr;
    return rows_[size_t(path.row)].get();
}

void PostRowHelper::rememberNicknames() {
    if (type_ != 6)
        return;
    for (const auto &post : rows_) {
        // With listed post 1, comment 5 answering it is skipped and comment 6 answering 5 is
        // stored; comment 7 answering 6 then gets the prefix with the name of 6. A null weiboId_
        // skips no row.
        if (!post || (!weiboId_.isNull() && post->totid() == weiboId_))
            continue;
        if (!post->nickname().isNull())
            nicknames_.insert(post->tid(), post->nickname());
    }
}

QString PostRowHelper::contentForWeibo(const WeiBo &post, bool isReply) const {
    const QString content = post.real_content();
    if (type_ == 6) {
        // The lookup uses the id of the answered post (totid), while the map is keyed by each
        // row's own id (tid).
        const auto it = nicknames_.constFind(post.totid());
        return it == nicknames_.constEnd() ? content : QStringLiteral("回复%1：%2").arg(it.value(), content);
    }
    if (type_ == 10 && isReply) {
        switch (post.type()) {
        case 0: return QStringLiteral("回复我的微博：%1").arg(content);
        case 2: return QStringLiteral("回复我的评论：%1").arg(content);
        case 1:
        case 3: return QStringLiteral("回复我的评论并转发：%1").arg(content);
        default: break;
        }
    }
    return content;
}

WeiBo *PostRowHelper::postOf(QObject *control) {
    // The casts give null for a null sender, another control class or an object that is not a
    // WeiBo, so the click handlers need just one test.
    auto *view = qobject_cast<UIAsyncImageView *>(control);
    return view ? qobject_cast<WeiBo *>(view->customObject.data()) : nullptr;
}

void PostRowHelper::onImageClick(ui::Control *sender) {
    WeiBo *post = postOf(sender);
    if (KBaseViewController *screen = ownerScreen(); screen && post)
        screen->pushUserZoneViewWithUid(post->uid());
}

void PostRowHelper::onBanzouClick(ui::Control *sender) {
    WeiBo *post = postOf(sender);
    KBaseViewController *screen = ownerScreen();
    if (!post || !screen)
        return;
    // The accompaniment as a song with no address yet: its page loads the rest by its id.
    screen->pushBanZouDetail(fnd::Value{{"bzid", post->bzid()},
                                        {"name", post->song_name()},
                                        {"singer", post->singerName()},
                                        {"singerpic_small", post->face_small()},
                                        {"singerpic", post->face()},
                                        {"singerpic_big", post->face_original()}});
}

HatRefreshHeadView *PostRowHelper::makeSingHat(QObject *owner, double width) {
    auto *hat = new HatRefreshHeadView(QRectF(0, 0, width, kSingHatHeight));
    QList<ui::Button *> buttons;
    for (int i = 0; i < 4; ++i) {
        auto *b = new ui::Button;
        b->setTag(kHatFirstTag + i);
        b->setTitle(QStringLiteral("演唱"));
        b->setBackgroundColor(Qt::transparent);
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        b->setTitleColor(QColor(106, 102, 107));
        // The lambda holds a bare pointer to this helper, so owner has to be the object whose
        // lifetime covers it.
        b->addTarget(owner, [this](ui::Control *c) { onHatViewButtonClick(c); }, ui::ControlEventTouchUpInside);
        buttons << b;
    }
    hat->setItems(buttons);
    hat->setUp();
    hat->setBackgroundColor(Qt::white);
    return hat;
}

void PostRowHelper::onHatViewButtonClick(ui::Control *sender) {
    auto *button = qobject_cast<ui::Button *>(sender);
    if (!button)
        return;
    struct Hat {
        const char *image;
        const char *pressed;
        const char *log;
    };
    static const Hat hats[] = {{"weibo_friends", "weibo_friends_pressed", "我的好友"},
                               {"weibo_at_me", "weibo_at_me_pressed", "at me"},
                               {"weibo_write", "weibo_write_pressed", "写"},
                               {"weibo_private_message", "weibo_private_message@2x_pressed", "私信"}};
    // Tag 2222 gives index 2, the write button; the range test keeps a foreign tag from reading
    // outside the table.
    const int index = button->tag() - kHatFirstTag;
    if (index < 0 || index > 3)
        return;
    const Hat &hat = hats[index];
    // The picture is chosen from the state before the flip: a selected button gets its plain
    // picture and is then deselected.
    button->setImage(ui::Image::named(QString::fromLatin1(button->isSelected() ? hat.image : hat.pressed)));
    button->setSelected(!button->isSelected());
    appLog(QString::fromUtf8(hat.log));
}
