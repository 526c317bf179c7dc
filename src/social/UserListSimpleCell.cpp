/*
 * Lays out a plain user row once, in the constructor, and refills it through showUser. The two
 * meet only through the subview tags: the class keeps no pointers, so a face or name view whose
 * tag or type no longer matches is silently skipped.
 */
#include "UserListSimpleCell.h"

#include "Account.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "UIAsyncImageView.h"

UserListSimpleCell::UserListSimpleCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    setBackgroundColor(Qt::white);
    ui::View *content = contentView();
    auto *face = new UIAsyncImageView(QRectF(10, 7, 44, 44));
    face->setTag(FaceTag);
    face->setUserInteractionEnabled(false);
    content->addSubview(face);
    auto *name = new ui::Label(QRectF(66, 0, 230, kHeight));
    name->setTag(NameTag);
    name->setFont(ui::Font::systemFontOfSize(15));
    name->setTextColor(QColor(60, 52, 80));
    name->setBackgroundColor(Qt::transparent);
    content->addSubview(name);
    auto *bottom = new ui::ImageView(QRectF(0, kHeight - 1, 320, 1));
    bottom->setTag(BottomTag);
    bottom->setBackgroundColor(QColor(214, 210, 222));
    content->addSubview(bottom);
}

void UserListSimpleCell::showUser(const Account &user, bool last) {
    ui::View *content = contentView();
    if (auto *face = qobject_cast<UIAsyncImageView *>(content->viewWithTag(FaceTag)))
        face->LoadImage(user.face_small());
    if (auto *name = qobject_cast<ui::Label *>(content->viewWithTag(NameTag)))
        name->setText(user.nickName());
    // Set both ways on every fill, because a reused row may still carry the edge from when it
    // stood last.
    if (ui::View *bottom = content->viewWithTag(BottomTag))
        bottom->setHidden(!last);
}
