/*
 * Keeps what a tab shows and sends one changed() signal, without arguments, from the setters of
 * the title, pictures and badge, so a listener rereads the item.
 */
#pragma once
// A screen's entry in the tab bar: title, pictures and badge text.

#include "Image.h"

#include <QObject>
#include <QString>

namespace ui {

class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject *parent = nullptr) : QObject(parent) {}
    QString title() const { return title_; }
    // The signal goes out even when the new title equals the old one.
    void setTitle(const QString &t) { title_ = t; emit changed(); }
    Image image() const { return image_; }
    void setImage(const Image &i) { image_ = i; emit changed(); }
    Image selectedImage() const { return selected_; }
    void setSelectedImage(const Image &i) { selected_ = i; emit changed(); }
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString &b) { badge_ = b; emit changed(); }
    int tag() const { return tag_; }
    // The tag is stored without a signal, so listeners hear nothing of it.
    void setTag(int t) { tag_ = t; }

signals:
    void changed();

private:
    QString title_, badge_;
    Image image_, selected_;
    int tag_ = 0;
};

}  // namespace ui
