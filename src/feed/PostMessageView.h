#pragma once
// The views of the post composer, built in code: the text view, the divider, the mention and
// extra boxes, the two accessory bars (share boxes with the remaining count; the plain count),
// the title view with its label and the back and send buttons for the screen's bar. Members are
// the composer's outlets by name; wiring the actions is the composer's.

#include <QList>

class UIAsyncImageView;
namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
class View;
}

class PostMessageView {
public:
    // Builds every view into `root` (sized by the caller).
    explicit PostMessageView(ui::View *root);

    // Button tags: the bar's send button (any tag but 1 sends) and the share boxes (their
    // platform codes).
    enum Tag { kCancel = 1, kSend = 2 };
    static constexpr double kBarHeight = 44;
    static constexpr double kToolsHeight = 36;

    // Lays the views out for a keyboard of `keyboardHeight` points over the bottom of the root.
    void layout(double keyboardHeight);
    // The box of a platform code (1 QQ zone .. 6 Renren), or null.
    ui::Button *shareBox(int platform) const;

    ui::View *root = nullptr;
    double topInset = 0;   // a bar of the screen's own above the text
    ui::TextView *m_textView = nullptr;
    ui::ImageView *lineView = nullptr;
    ui::View *toolsView = nullptr;
    ui::Button *atButton = nullptr;
    ui::Button *isCommentButton = nullptr;
    // Share boxes, count and send.
    ui::View *accessView = nullptr;
    ui::Label *m_labelWordCount = nullptr;
    ui::Button *m_btnCheckTeccentQQ = nullptr;       // 1 QQ zone
    ui::Button *m_btnCheckTencentWeibo = nullptr;    // 2 Tencent Weibo
    ui::Button *m_btnCheckBtnSinaWeibo = nullptr;    // 3 Sina Weibo
    ui::Button *m_btnCheckTeccentWX = nullptr;       // 4 WeChat
    ui::Button *m_btnCheckQQSSO = nullptr;           // 5 the QQ app
    ui::Button *m_btnCheckRenren = nullptr;          // 6 Renren
    // The plain bar: its own count.
    ui::View *accessView2 = nullptr;
    ui::Label *m_labelWordCount2 = nullptr;
    // For the screen's bar.
    ui::View *navTitleView = nullptr;
    ui::Label *postTitleLabel = nullptr;
    ui::Button *backButton = nullptr;
    ui::Button *sendButton = nullptr;
    // The picture sent with WeChat and QQ-app shares.
    ui::ImageView *shareWeixinImageView = nullptr;

private:
    QList<ui::Button *> boxes_;
};
