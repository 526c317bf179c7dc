/*
 * Builds a fixed 57-point row once and refills it for each singer. The constructor gives the
 * changing views their tags and showSinger() finds them again by those tags, so the two must agree
 * on tags and view types.
 */
#include "SingerCell.h"

#include "Font.h"
#include "Label.h"
#include "ModelSupport.h"
#include "Singer.h"
#include "UIAsyncImageView.h"

SingerCell::SingerCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    setBackgroundColor(Qt::white);
    ui::View *content = contentView();
    auto *picture = new UIAsyncImageView(QRectF(10, 6, 45, 45));
    picture->setTag(PictureTag);
    // The picture takes no touches, leaving them to the row.
    picture->setUserInteractionEnabled(false);
    content->addSubview(picture);
    auto *name = new ui::Label(QRectF(66, 0, 220, 57));
    name->setTag(NameTag);
    name->setFont(ui::Font::systemFontOfSize(15));
    name->setTextColor(QColor(60, 52, 80));
    name->setBackgroundColor(Qt::transparent);
    content->addSubview(name);
    auto *line = new ui::View(QRectF(0, 56, 320, 1));
    line->setBackgroundColor(QColor(230, 226, 236));
    content->addSubview(line);
    // Added after the line and covering 54 to 57, so when shown it hides the line at 56.
    auto *shadow = new ui::View(QRectF(0, 54, 320, 3));
    shadow->setTag(ShadowTag);
    shadow->setBackgroundColor(QColor(200, 194, 212));
    content->addSubview(shadow);
}

// Rows are reused, so each value is set on every call, the shadow in both directions. The picture
// address is built from the singer's name, not from an address in the model.
void SingerCell::showSinger(const Singer &singer, bool last) {
    ui::View *content = contentView();
    auto *picture = qobject_cast<UIAsyncImageView *>(content->viewWithTag(PictureTag));
    picture->setImageLoadStype(0);
    fnd::Value query = fnd::Value::dictionary();
    query.set(QStringLiteral("artist"), singer.name);
    query.set(QStringLiteral("size"), QStringLiteral("m"));
    picture->LoadImage(ModelSupport::staticURL(QStringLiteral("content.url.songpic"), query));
    qobject_cast<ui::Label *>(content->viewWithTag(NameTag))->setText(singer.name);
    content->viewWithTag(ShadowTag)->setHidden(!last);
}
