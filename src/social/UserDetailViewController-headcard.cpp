// The big head card that opens over the zone when the head image is tapped.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Account.h"
#include "Button.h"
#include "DateConstellation.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "Layer.h"
#include "Screen.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "StringFrame.h"
#include "UIAsyncImageView.h"

#include <QDate>

#include <algorithm>
#include <cmath>

using namespace userzone;

// Builds the card anew on each call and lays it out from top to bottom: each part takes its y from
// the bottom of the one above. The extra height of a long name and a long signature is collected
// along the way and added to the card at the end.
void UserDetailViewController::showInfoImage() {
    SVTallyxLog::mcEvent(3, QStringLiteral("head_click_and_show_big_head"), QStringLiteral("show_big_head"));
    if (m_headView)
        m_headView->removeFromSuperviewAndDelete();
    const std::shared_ptr<Account> a = m_account;
    auto *card = new ui::Control(view()->bounds());
    card->setBackgroundColor(QColor(0, 0, 0, 160));
    card->addTarget(this, &UserDetailViewController::onHeadViewButtonClicked, ui::ControlEventTouchUpInside);
    auto *back = new ui::View(QRectF(30, 0, kWidth - 60, 300));
    back->setBackgroundColor(Qt::white);
    back->layer()->setCornerRadius(4);
    // The white panel ignores touches, so a tap on it reaches the dark control behind and closes
    // the card like a tap beside it.
    back->setUserInteractionEnabled(false);
    card->addSubview(back);
    auto *head = new UIAsyncImageView(QRectF((back->width() - 120) / 2, 16, 120, 120));
    head->setImageLoadStype(256);
    if (a && !a->face().isEmpty())
        head->LoadImage(a->face());
    back->addSubview(head);
    // The name and the gender sign, centred together: the name takes its text's width, at most
    // 218, and a longer name wraps onto more lines.
    auto *nameBox = new ui::View(QRectF(10, 146, back->width() - 20, 22));
    nameBox->setUserInteractionEnabled(false);
    back->addSubview(nameBox);
    ui::Label *name = makeLabel(nameBox, QRectF(0, 0, kCardNameWidth, 22), 16, QColor(40, 40, 40));
    name->setShadowOffset(QPointF(0, 0.5));
    name->setNumberOfLines(0);
    name->setText(a ? a->nickName() : QString());
    const QSizeF nameSize = frame::getStringSizeWithWidth(name->text(), kCardNameWidth, name->font().qfont());
    const double nameWidth = std::min(kCardNameWidth, std::ceil(nameSize.width()));
    // The name starts 22 high. Text that needs 39 points gives a growth of 17, which also lowers
    // the lines below and makes the card taller; a single short line gives 0.
    const double nameGrowth = std::max(0.0, std::ceil(nameSize.height()) - name->height());
    name->setFrame(QRectF(0, 0, nameWidth, name->height() + nameGrowth));
    m_headViewGenderImage = new ui::ImageView(QRectF(nameWidth + 4, 3, 16, 16));
    m_headViewGenderImage->setImage(ui::Image::named(a && a->isMale() ? QStringLiteral("userzone_male") : QStringLiteral("userzone_female")));
    nameBox->addSubview(m_headViewGenderImage);
    // Name, 4 points of gap and the 16 point sign. An 80 point name gives a box of 100, which
    // starts at x 80 in a panel 260 wide.
    const double boxWidth = nameWidth + 4 + 16;
    nameBox->setFrame(QRectF((back->width() - boxWidth) / 2, 146, boxWidth, 22 + nameGrowth));
    QString line;
    if (a) {
        // The value is a code and not a yes or no: 2 and 1 each add their words, and other values
        // add nothing.
        if (a->isSingle() == 2)
            line += QStringLiteral("恋爱中  ");
        else if (a->isSingle() == 1)
            line += QStringLiteral("单身  ");
        // A birthday in another form than year-month-day parses as invalid, and date and star sign
        // are then left out. \"1990-05-01\" gives 05月01日.
        const QDate birthday = QDate::fromString(a->birthday(), QStringLiteral("yyyy-MM-dd"));
        if (birthday.isValid())
            line += QStringLiteral("%1  %2座  ").arg(birthday.toString(QStringLiteral("MM月dd日")), constellation::getAstroWithMonth(birthday));
        line += a->city();
    }
    ui::Label *astro = makeLabel(back, QRectF(10, nameBox->frame().bottom() + 4, back->width() - 20, 18), 12, QColor(110, 110, 110));
    astro->setTextAlignment(ui::TextAlignment::Center);
    astro->setText(line);
    // The signature shows whole: the card grows for it, as far as the screen has room.
    ui::Label *sign = makeLabel(back, QRectF(16, astro->frame().bottom() + 6, back->width() - 32, 60), 12, QColor(80, 80, 80));
    sign->setNumberOfLines(0);
    const QString signature = a ? (a->signature().isEmpty() ? a->defaultSign() : a->signature()) : QString();
    // Height still free on the screen after both margins and the card as already grown by the
    // name. It turns negative on a low screen.
    const double room = view()->height() - 2 * kCardScreenMargin - (back->height() + nameGrowth);
    // Just the first 2000 characters are measured, to bound the cost; the label is given the whole
    // text.
    const double signHeight = std::ceil(frame::getStringSizeWithWidth(signature.left(2000), sign->width(), sign->font().qfont()).height());
    // Growth over the first 60 points, limited by the free room. Text of 95 points with 20 free
    // grows by 20, and text of 40 by 0. The inner max is needed because std::clamp requires an
    // upper bound no lower than the lower one.
    const double signGrowth = std::clamp(signHeight - sign->height(), 0.0, std::max(0.0, room));
    sign->setFrame(QRectF(sign->x(), sign->y(), sign->width(), sign->height() + signGrowth));
    sign->setText(signature);
    back->setFrame(QRectF(back->x(), back->y(), back->width(), back->height() + nameGrowth + signGrowth));
    ui::Label *level = makeLabel(back, QRectF(10, sign->frame().bottom() + 8, back->width() - 20, 20), 12, QColor(200, 140, 40));
    level->setTextAlignment(ui::TextAlignment::Center);
    m_headLevelImage = new UIAsyncImageView(QRectF(16, level->y() + 2, 16, 16));
    m_headLevelImage->enableHighlight(false);
    back->addSubview(m_headLevelImage);
    if (a && !a->level().isEmpty()) {
        level->setText(QStringLiteral("%1级  %2").arg(a->level(), a->levelName()));
        // The card's badge is the header's size ("s", code 0): the level is no size code.
        m_headLevelImage->LoadImage(levelBadgeUrl(*a));
    }
    // Centred after the final height is set; earlier, the growth would go downwards alone.
    back->setCenter(QPointF(card->width() / 2, card->height() / 2));
    view()->addSubview(card);
    m_headView = card;
}

// Closes the card and shows the tab bar again, which onFocus hid before the card opened.
void UserDetailViewController::onHeadViewButtonClicked() {
    if (m_headView)
        m_headView->removeFromSuperviewAndDelete();
    common::hideTabBar(this, false);
}
