/*
 * Fills a chat row from one message, using fixed frames and no layout pass. The constructor builds
 * the subviews once, and cellForChat runs again each time the list hands the cell another line, so
 * whatever it shows for one line it must also reset for the next. Text widths, font and row height
 * come from ChatTableView, which keeps the cell's labels in step with the height the table
 * reserves. An avatar tap passes through showBigHead to the action the list installs.
 */
#include "ChatCell.h"

#include "ChatTableView.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "ModelSupport.h"
#include "SVSocketMessage.h"
#include "Session.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"
#include "Value.h"

#include <cmath>

namespace {
constexpr double kLevelWidth = 28;
constexpr double kBadgeGap = 3;
}  // namespace

ChatCell::ChatCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyleNone);
    head_ = new UIAsyncImageView(QRectF(5, 5, 32, 32));
    head_->setImageLoadStype(1);
    head_->setUserInteractionEnabled(true);
    // The handler captures no line; showBigHead reads line_ at the moment of the tap, so a reused
    // cell reports the line it shows now.
    head_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { showBigHead(); }));
    contentView()->addSubview(head_);
    name_ = new ui::Label(QRectF(45, 2, 267, 18));
    name_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
    contentView()->addSubview(name_);
    content_ = new ui::Label(QRectF(45, 20, ChatTableView::kChatTextWidth, 20));
    content_->setFont(ChatTableView::lineFont());
    content_->setNumberOfLines(0);
    contentView()->addSubview(content_);
    level_ = new UIAsyncImageView(QRectF(45, 3, kLevelWidth, 16));
    level_->setUserInteractionEnabled(false);
    level_->enableHighlight(false);
    level_->setHidden(true);
    contentView()->addSubview(level_);
    auth_ = new ui::ImageView(QRectF(45 + kLevelWidth + kBadgeGap, 3, 16, 16));
    auth_->setImage(ui::Image::named(QStringLiteral("mainpage_auth")));
    auth_->setHidden(true);
    contentView()->addSubview(auth_);
    // The picture view exists only under this identifier, so gift_ stays null in ordinary cells
    // and must be tested before use. It spans x 271 to 311.
    if (reuseIdentifier == QLatin1String("ChatGiftCell")) {
        // Beside the gift line's narrower text.
        gift_ = new UIAsyncImageView(QRectF(45 + ChatTableView::kGiftTextWidth + 6, 4, 40, 40));
        gift_->setUserInteractionEnabled(false);
        gift_->enableHighlight(false);
        contentView()->addSubview(gift_);
    }
}

void ChatCell::cellForChat(const std::shared_ptr<SVSocketMessage> &line) {
    line_ = line;
    // line_ is already replaced here, so after a null line the drawn content stays but a tap does
    // nothing.
    if (!line)
        return;
    head_->setDefaultImage();
    head_->LoadImage(line->face);
    const bool system = line->uid == QLatin1String(ChatTableView::kSystemUid);
    name_->setTextColor(system ? QColor(166, 99, 165) : QColor(52, 55, 62));
    content_->setTextColor(system ? QColor(166, 99, 165) : QColor(121, 121, 121));
    // A newcomer's line shows his level, and his verified badge, behind his name.
    const bool badged = line->type == QLatin1String("join") && !line->level.isEmpty();
    // Built on badged, so a verified sender's later chat lines carry no badge.
    const bool verified = badged && !line->auth.isEmpty();
    // The more badges follow, the shorter the name may be. A verified newcomer whose name measures
    // 300 gets 211: the level badge then runs from 259 to 287 and the verified badge from 290 to
    // 306.
    const double limit = verified ? kNameWidthWithBadges : badged ? kNameWidthWithLevel : kNameWidth;
    const double nameWidth = std::min(std::ceil(name_->font().sizeOfText(line->nickName).width()), limit);
    name_->setFrame(QRectF(45, 2, nameWidth, 18));
    name_->setText(line->nickName);
    level_->setHidden(!badged);
    auth_->setHidden(!verified);
    if (badged) {
        level_->setFrame(QRectF(45 + nameWidth + kBadgeGap, 3, kLevelWidth, 16));
        level_->LoadImage(line->getLevelImageUrl(line->level));
        auth_->setFrame(QRectF(level_->frame().right() + kBadgeGap, 3, 16, 16));
    }
    const double width = line->gid.isEmpty() ? ChatTableView::kChatTextWidth : ChatTableView::kGiftTextWidth;
    // Undoes the 22 points that rowHeight adds: a 58 point row gives a 36 point label, and the
    // minimum row of 42 gives 20.
    content_->setFrame(QRectF(45, 20, width, ChatTableView::rowHeight(*line) - 22));
    content_->setText(line->text);
    if (gift_) {
        // The catalogue's picture of the gift; a gift it does not know keeps the placeholder.
        const ui::Image placeholder = ui::Image::named(QStringLiteral("purcharse_gift_default"));
        // Looked up on every fill, so a gift that enters the catalogue later gets its picture when
        // its row is next filled.
        const fnd::Value known = Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict")).dictionaryForKey(line->gid);
        if (!line->gid.isEmpty() && known.isDictionary() && known.count() > 0) {
            fnd::Value q = fnd::Value::dictionary();
            q.set("size", "s");
            q.set("gid", line->gid);
            gift_->LoadImage(ModelSupport::staticURL(QStringLiteral("content.live.giftimg"), q), placeholder);
        } else {
            gift_->LoadImage(QString(), placeholder);
        }
    }
}

// Passes on any line; the action set by the list is what filters out system lines and the user's
// own.
void ChatCell::showBigHead() {
    if (line_ && headAction_)
        headAction_(line_);
}
