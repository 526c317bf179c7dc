#pragma once

// Constants and small helpers the zone screen's files share (UserDetailViewController*.cpp only).

#include "Account.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "Observable.h"
#include "Label.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace userzone {
// Their addresses tell the zone's requests apart.
inline int kBalanceContext, kProfileContext, kPostsFirstContext, kPostsNextContext, kAlbumContext, kRelationContext, kBlackContext;
inline constexpr int kPostsCacheSlot = 13;
inline constexpr double kWidth = 320;
inline constexpr double kHeaderHeight = 319;
inline constexpr double kSignatureGrowth = 40;
// The distance the like and listen counts keep to the header's bottom.
inline constexpr double kTextBlockBottomMargin = 4;
// The big head card: its name's widest line, and the room it leaves above and below on the screen.
inline constexpr double kCardNameWidth = 218;
inline constexpr double kCardScreenMargin = 10;

inline int statusOf(const fnd::KeyChange &c) { return int(c.newValue.toInt64()); }

inline ui::Label *makeLabel(ui::View *parent, const QRectF &frame, double size, const QColor &color) {
    auto *label = new ui::Label(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setBackgroundColor(Qt::transparent);
    parent->addSubview(label);
    return label;
}

// The small group badge of the account's level. Its address is built by a request object of its
// own: building it on the zone's account would end that account's running request (a profile
// read or an upload).
inline QString levelBadgeUrl(const Account &account) {
    Account asker;
    asker.assignFrom(account);
    return asker.getLevelImage(0, true);
}

inline QString countText(const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; }

inline void setButtonPictures(ui::Button *button, const QString &normal, const QString &highlighted = QString()) {
    if (!button)
        return;
    button->setBackgroundImage(ui::Image::named(normal));
    if (!highlighted.isEmpty())
        button->setBackgroundImage(ui::Image::named(highlighted), ui::ControlStateHighlighted);
}
}  // namespace userzone
