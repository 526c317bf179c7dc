/*
 * Builds one row for a user and fills it in either of two layouts. The constructor creates the
 * subviews once and tags those that change later; showUser and showFound find them again by tag
 * instead of keeping pointers. Rows are reused, so a row may arrive in the state the other method
 * left it in. Both methods therefore set frames, hidden flags and pictures for the shared views
 * rather than rely on the constructor's values. showUser uses fixed places, while showFound
 * measures the name and lines up the icon and badges behind it.
 */
#include "UserCell.h"

#include "Account.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "Layer.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
// Left edge and width of the name in the plain layout. showUser puts the name back to these after
// showFound has narrowed it.
constexpr double kNameX = 64, kNameWidth = 150;
}

UserCell::UserCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    setBackgroundColor(Qt::white);
    ui::View *content = contentView();
    auto *face = new UIAsyncImageView(QRectF(10, 5, 40, 40));
    face->setTag(FaceTag);
    content->addSubview(face);
    auto *name = new ui::Label(QRectF(kNameX, 6, kNameWidth, 20));
    name->setTag(NameTag);
    name->setFont(ui::Font::systemFontOfSize(15));
    name->setTextColor(QColor(60, 52, 80));
    name->setBackgroundColor(Qt::transparent);
    content->addSubview(name);
    auto *detail = new ui::ImageView(QRectF(kNameX, 28, 160, 16));
    detail->setTag(DetailTag);
    // The city label has no tag of its own. Both show methods reach it as the first subview of the
    // detail view, so nothing may be added to that view ahead of it.
    auto *city = new ui::Label(detail->bounds());
    city->setFont(ui::Font::systemFontOfSize(12));
    city->setTextColor(QColor(150, 144, 160));
    city->setBackgroundColor(Qt::transparent);
    detail->addSubview(city);
    content->addSubview(detail);
    auto *gender = new ui::ImageView(QRectF(280, 17, 16, 16));
    gender->setTag(GenderTag);
    gender->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(gender);
    auto *line = new ui::View(QRectF(0, 49, 320, 1));
    line->setBackgroundColor(QColor(230, 226, 236));
    line->setAutoresizingMask(ui::FlexibleTopMargin);
    content->addSubview(line);
    // The shadow fills the last 3 points of the row, from 55 to 58, and stays hidden until
    // showFound is told the row is the last one.
    auto *shadow = new ui::View(QRectF(0, kHeight - 3, 320, 3));
    shadow->setTag(ShadowTag);
    shadow->setBackgroundColor(QColor(200, 194, 212));
    shadow->setHidden(true);
    content->addSubview(shadow);
    auto *badge = new UIAsyncImageView(QRectF(0, 9, 28, 14));
    badge->setTag(LevelTag);
    badge->setDefaultImage(ui::Image());   // no placeholder while the badge loads or when it has none
    badge->setUserInteractionEnabled(false);
    badge->setHidden(true);
    content->addSubview(badge);
    // The verified mark is drawn: the bundle has no picture of it.
    auto *verified = new ui::Label(QRectF(0, 9, 14, 14));
    verified->setTag(VerifiedTag);
    verified->setText(QStringLiteral("V"));
    verified->setFont(ui::Font::boldSystemFontOfSize(10));
    verified->setTextAlignment(ui::TextAlignment::Center);
    verified->setTextColor(Qt::white);
    verified->setBackgroundColor(QColor(240, 140, 30));
    // Half of the 14 point side, which turns the square label into a disc.
    verified->layer()->setCornerRadius(7);
    verified->setHidden(true);
    content->addSubview(verified);
}

void UserCell::showUser(const Account &user) {
    ui::View *content = contentView();
    qobject_cast<UIAsyncImageView *>(content->viewWithTag(FaceTag))->LoadImage(user.face_small());
    auto *name = qobject_cast<ui::Label *>(content->viewWithTag(NameTag));
    // showFound may have left a narrower frame here, which would cut the next name.
    name->setFrame(QRectF(kNameX, 6, kNameWidth, 20));
    name->setText(user.nickName());
    auto *detail = qobject_cast<ui::ImageView *>(content->viewWithTag(DetailTag));
    detail->setFrame(QRectF(kNameX, 28, 160, 16));
    // Clears the small gender icon that showFound draws in this same view; the city label takes
    // its place.
    detail->setImage(ui::Image());
    if (auto *city = qobject_cast<ui::Label *>(detail->subviews().value(0))) {
        city->setHidden(false);
        city->setText(user.city());
    }
    auto *gender = qobject_cast<ui::ImageView *>(content->viewWithTag(GenderTag));
    gender->setHidden(false);
    content->viewWithTag(ShadowTag)->setHidden(true);
    content->viewWithTag(LevelTag)->setHidden(true);
    content->viewWithTag(VerifiedTag)->setHidden(true);
    gender->setImage(ui::Image::named(user.isMale() ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
}

void UserCell::showFound(Account &user, double maxNameWidth, bool last, bool withBadges) {
    ui::View *content = contentView();
    qobject_cast<UIAsyncImageView *>(content->viewWithTag(FaceTag))->LoadImage(user.face_small());
    auto *name = qobject_cast<ui::Label *>(content->viewWithTag(NameTag));
    // Position and height are kept and just the width changes, so the name starts at the same x in
    // both layouts.
    const QRectF before = name->frame();
    name->setText(user.nickName());
    // Measured on one line and rounded up so the last letter isn't clipped. A name of 83.2 points
    // becomes 84 wide and the icon starts at 64 + 84 + 4 = 152; a name of 230 with a limit of 200
    // is cut to 200 and the icon starts at 268.
    const double width =
        std::min(maxNameWidth, std::ceil(name->font().sizeOfText(user.nickName(), QSizeF(1e6, 100), 1).width()));
    name->setFrame(QRectF(before.x(), before.y(), width, before.height()));
    auto *icon = qobject_cast<ui::ImageView *>(content->viewWithTag(DetailTag));
    if (auto *city = qobject_cast<ui::Label *>(icon->subviews().value(0)))
        city->setHidden(true);
    // The icon follows the name, wherever the name's width ends.
    icon->setFrame(QRectF(before.x() + width + 4, 9, 14, 14));
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    icon->setImage(ui::Image::named(user.isFemale() ? QStringLiteral("weibo_female_small") : QStringLiteral("weibo_male_small")));
    content->viewWithTag(GenderTag)->setHidden(true);
    content->viewWithTag(ShadowTag)->setHidden(!last);
    auto *badge = qobject_cast<UIAsyncImageView *>(content->viewWithTag(LevelTag));
    ui::View *verified = content->viewWithTag(VerifiedTag);
    badge->setHidden(!withBadges);
    verified->setHidden(!withBadges || !user.isAuthAccount());
    if (!withBadges)
        return;
    // Placed from the icon's new frame, so this must follow the icon's layout. With the icon at
    // 152 to 166 the badge runs from 171 to 199 and the verified mark starts at 201.
    badge->setFrame(QRectF(icon->frame().right() + 5, 9, 28, 14));
    badge->LoadImage(user.getLevelImage(0, false));
    verified->setFrame(QRectF(badge->frame().right() + 2, 9, 14, 14));
}
