#include "PlayerPictures.h"

#include "PostDetailViews.h"
#include "Screen.h"
#include "WeiboDetailViewControllerV3.h"

const QStringList &PlayerPictures::names() {
    static const QStringList list{
        "default_bg", "default_bg.png", "weibo_new_background", "pyxPullRefreshBackground", "weibo_auth_small",
        "weibo_comment_sign", "userInfo_arrow", "userInfo_message", "userInfo_listen", "blueArrow.png",
        "MessageEntryBackground.png", "widgets/avatar_default", "player_title_arrow", "player_more", "player_list",
        "player_head_ring", "player_album", "player_screen_play", "player_screen_pause", "progress_thumb.png",
        "player_prev", "player_play", "player_pause", "player_next", "player_disfav.png", "player_fav.png", "player_comment",
        "player_share", "player_sing", "player_focus@2x", "player_focus_clicked@2x", "player_pulldown", "nav_back", "nav_bg", "defaultImage",
        "weibo_female_small", "weibo_male_small", "AccompanyInfo_favourited"};
    return list;
}

QList<PlayerPictures::Background> PlayerPictures::backgrounds() {
    const ui::Screen &screen = ui::Screen::mainScreen();
    const double scale = screen.scale();
    const double width = screen.bounds().width();
    // Every screen lays its background over its whole view: the container fills the screen below
    // the status bar; the post detail lies below the container's title bar and the handle of the
    // slid-up player page and follows the container's height; its comment table leaves room for
    // the bottom bar and the input bar.
    const double container = screen.applicationFrame().height();
    const double detail = container - WeiboDetailViewControllerV3::kTitleHeight - WeiboDetailViewControllerV3::kHandleHeight;
    const double comments = detail - postdetail::kBottomBarHeight - postdetail::kInputBarHeight;
    auto px = [scale, width](double height) { return QSize(qRound(width * scale), qRound(height * scale)); };
    return {{QStringLiteral("default_bg.png"), px(container)},
            {QStringLiteral("default_bg.png"), px(detail)},
            {QStringLiteral("weibo_new_background"), px(comments)}};
}
