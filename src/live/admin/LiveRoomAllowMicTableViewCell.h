#pragma once
// A row of the allow-mic lists (58 points): the face, the name with the gender, level and
// verified marks following it, and at the right the add button, the delete button or the
// "已在名单中" label; a shadow under the last row. Its buttons carry the row and report to
// micDelegate (weak).

#include "IndexPathCompat.h"
#include "TableViewCell.h"

#include <QPointer>

class Account;
class AllowMicCellDelegate;
class KTableViewButton;
class LiveUser;
class UIAsyncImageView;
namespace ui {
class Control;
class ImageView;
class Label;
}

class LiveRoomAllowMicTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 58;
    explicit LiveRoomAllowMicTableViewCell(const QString &reuseIdentifier = QStringLiteral("LiveRoomAllowMicTableViewCell"));

    // `state`: "add", "del", or anything else for the in-list label (search rows only).
    void drawAllocMicCell(const LiveUser &user, const QString &state, const ui::IndexPath &indexPath);
    void drawSearchPeopleCell(Account &user, const QString &state, const ui::IndexPath &indexPath);
    // The name as wide as its text, as far as the marks after it and the buttons leave room;
    // the marks follow it.
    void ajustCell();
    void onButtonClicked(ui::Control *sender);

    void setMicDelegate(QObject *d) { micDelegate_ = d; }
    void setShowsShadow(bool shown);

    UIAsyncImageView *avatar() const { return avatar_; }
    UIAsyncImageView *levelImage() const { return levelImage_; }
    ui::Label *nickName() const { return nickName_; }
    ui::ImageView *genderImage() const { return genderImage_; }
    ui::ImageView *authIMage() const { return authImage_; }
    KTableViewButton *addButton() const { return addButton_; }
    KTableViewButton *deleteButton() const { return deleteButton_; }
    ui::Label *alreadyInWhiteList() const { return alreadyInWhiteList_; }
    ui::ImageView *shadowImage() const { return shadowImage_; }

private:
    void fill(const QString &face, const QString &name, int gender, const QString &levelUrl, bool verified,
              const QString &state, const ui::IndexPath &indexPath);

    UIAsyncImageView *avatar_ = nullptr, *levelImage_ = nullptr;
    ui::Label *nickName_ = nullptr, *alreadyInWhiteList_ = nullptr;
    ui::ImageView *genderImage_ = nullptr, *authImage_ = nullptr, *shadowImage_ = nullptr;
    KTableViewButton *addButton_ = nullptr, *deleteButton_ = nullptr;
    QPointer<QObject> micDelegate_;
};
