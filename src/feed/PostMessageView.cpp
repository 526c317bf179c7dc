/*
 * Builds the composer's view tree once, in the constructor, and afterwards only moves it: layout()
 * stacks the text, divider, tools row and accessory bar upwards from the keyboard's top edge. The
 * two accessory bars get the same frame, so the screen has to hide at least one of them. The title
 * view and the back and send buttons are created but not attached to the root; the screen puts
 * them into a navigation bar. layout() reads topInset and the root's size, so it must run again
 * when either changes.
 */
#include "PostMessageView.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "TextView.h"
#include "View.h"

#include <algorithm>

namespace {

const QColor kComposerPage(242, 242, 242);
const QColor kComposerBar(228, 228, 228);
const QColor kComposerCount(70, 70, 70);

ui::Label *composerCountLabel(ui::View *parent, const QRectF &frame) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(15));
    l->setTextColor(kComposerCount);
    l->setTextAlignment(ui::TextAlignment::Right);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}

ui::Button *composerTextButton(ui::View *parent, const QRectF &frame, const QString &title, double size = 14) {
    auto *b = new ui::Button(frame);
    b->setTitle(title);
    b->setFont(ui::Font::systemFontOfSize(size));
    b->setTitleColor(QColor(60, 60, 60));
    b->setShowsTouchWhenHighlighted(true);
    parent->addSubview(b);
    return b;
}

}  // namespace

PostMessageView::PostMessageView(ui::View *rootView) : root(rootView) {
    root->setBackgroundColor(kComposerPage);
    root->setClipsToBounds(true);

    m_textView = new ui::TextView;
    m_textView->setFont(ui::Font::systemFontOfSize(16));
    m_textView->setBackgroundColor(Qt::white);
    root->addSubview(m_textView);
    lineView = new ui::ImageView;
    lineView->setImage(ui::Image::named(QStringLiteral("line.png")).stretchable(1, 0));
    root->addSubview(lineView);

    toolsView = new ui::View;
    root->addSubview(toolsView);
    atButton = composerTextButton(toolsView, QRectF(8, 3, 36, 30), QStringLiteral("@"), 18);
    isCommentButton = composerTextButton(toolsView, QRectF(52, 3, 200, 30), QStringLiteral("   同时评论"));
    isCommentButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    isCommentButton->setImage(ui::Image::named(QStringLiteral("checkbox")));
    isCommentButton->setImage(ui::Image::named(QStringLiteral("checkbox_selected")), ui::ControlStateSelected);

    accessView = new ui::View;
    accessView->setBackgroundColor(kComposerBar);
    root->addSubview(accessView);
    // Left-to-right order on the bar, which differs from the numeric order of the codes. With a
    // start of 8 and a step of 36, code 3 sits at x = 8, code 2 at 44 and code 5 at 188; that last
    // box ends at 218, just short of the count label at 230.
    const int order[] = {3, 2, 1, 6, 4, 5};   // Sina, Tencent Weibo, QQ zone, Renren, WeChat, QQ app
    // Indexed by platform code, so the position of an entry here must match its code. Slot 0 is
    // null because no code in the order above is 0.
    ui::Button **outlets[] = {nullptr, &m_btnCheckTeccentQQ, &m_btnCheckTencentWeibo, &m_btnCheckBtnSinaWeibo,
                              &m_btnCheckTeccentWX, &m_btnCheckQQSSO, &m_btnCheckRenren};
    // Seven slots let a code from 1 to 6 index the list directly; slot 0 stays null.
    boxes_ = QList<ui::Button *>(7, nullptr);
    double x = 8;
    for (int code : order) {
        auto *b = new ui::Button(QRectF(x, 7, 30, 30));
        // The controller connects all six boxes to one handler, and the tag is what tells them
        // apart.
        b->setTag(code);
        accessView->addSubview(b);
        *outlets[code] = b;
        boxes_[code] = b;
        x += 36;
    }
    m_labelWordCount = composerCountLabel(accessView, QRectF(230, 12, 80, 20));

    accessView2 = new ui::View;
    accessView2->setBackgroundColor(kComposerBar);
    root->addSubview(accessView2);
    m_labelWordCount2 = composerCountLabel(accessView2, QRectF(230, 12, 80, 20));

    navTitleView = new ui::View(QRectF(0, 0, 200, 40));
    postTitleLabel = new ui::Label(QRectF(0, 0, 200, 40));
    postTitleLabel->setFont(ui::Font::boldSystemFontOfSize(18));
    postTitleLabel->setTextColor(QColor(60, 60, 60));
    postTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    postTitleLabel->setBackgroundColor(Qt::transparent);
    navTitleView->addSubview(postTitleLabel);
    backButton = new ui::Button(QRectF(0, 0, 40, 40));
    backButton->setImage(ui::Image::named(QStringLiteral("nav_back")));
    backButton->setShowsTouchWhenHighlighted(true);
    sendButton = new ui::Button(QRectF(0, 0, 56, 40));
    sendButton->setTitle(QStringLiteral("发送"));
    sendButton->setFont(ui::Font::systemFontOfSize(16));
    sendButton->setTitleColor(QColor(233, 84, 107));
    sendButton->setTitleColor(QColor(233, 84, 107, 110), ui::ControlStateDisabled);
    sendButton->setShowsTouchWhenHighlighted(true);
    sendButton->setTag(kSend);

    // Stays hidden: it holds the picture for a share rather than showing it, and the controller
    // replaces its image when a cover becomes available.
    shareWeixinImageView = new ui::ImageView(QRectF(0, 0, 60, 60));
    shareWeixinImageView->setHidden(true);
    root->addSubview(shareWeixinImageView);
    layout(0);
}

// value() returns null for a code outside the list, negative ones included, instead of asserting
// as an index would.
ui::Button *PostMessageView::shareBox(int platform) const { return boxes_.value(platform, nullptr); }

// Works from the bottom up. With a root 568 high, a keyboard of 216 and no inset, bottom is 352,
// the bar starts at 308, the tools at 272, and the text gets y = 6 and a height of 260.
void PostMessageView::layout(double keyboardHeight) {
    const double w = root->width();
    // The floor of 140 (44 + 36 + 60) keeps the bar and tools on screen when the keyboard leaves
    // too little room; they then reach below the keyboard's edge.
    const double bottom = std::max(kBarHeight + kToolsHeight + 60, root->height() - keyboardHeight);
    const double barTop = bottom - kBarHeight;
    accessView->setFrame(QRectF(0, barTop, w, kBarHeight));
    accessView2->setFrame(QRectF(0, barTop, w, kBarHeight));
    const double toolsTop = barTop - kToolsHeight;
    toolsView->setFrame(QRectF(0, toolsTop, w, kToolsHeight));
    // A large topInset can use up the space above the tools, so the height is held at 0 rather
    // than going negative.
    m_textView->setFrame(QRectF(6, topInset + 6, w - 12, std::max(0.0, toolsTop - topInset - 12)));
    lineView->setFrame(QRectF(0, toolsTop - 1, w, 1));
}
