#pragma once
// One row of the gift grid: three gift slots side by side, each a picture, a name, a value (the
// price in coins with a coin icon in the catalogue, the count held in the gift library) and a
// sound mark. A reused row hides every slot before it shows its gifts, so no old gift stays.

#include "TableViewCell.h"

#include <QPointer>

#include <memory>
#include <vector>

class Gift;
class UIAsyncImageView;
namespace ui {
class Control;
class ImageView;
class Label;
}

class GiftListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 130;
    static constexpr int kSlots = 3;
    static constexpr double kPicture = 70;

    explicit GiftListCell(const QString &reuseIdentifier = QStringLiteral("GiftListCell"));

    // 0 catalogue (price, tappable), 1 gift library (count).
    int giftListType = 0;
    // Receives sendGift (a SendGiftDelegate); not retained.
    QPointer<QObject> viewController;

    // One to three gifts; slots past them stay hidden.
    void cellForGift(const std::vector<std::shared_ptr<Gift>> &gifts);
    void sendGift(ui::Control *sender);

    const std::vector<UIAsyncImageView *> &imageArray() const { return imageArray_; }
    const std::vector<ui::Label *> &labelArray() const { return labelArray_; }
    const std::vector<ui::Label *> &valueLabelArray() const { return valueLabelArray_; }
    const std::vector<ui::ImageView *> &glodenImageArray() const { return glodenImageArray_; }
    const std::vector<ui::ImageView *> &soundIconArray() const { return soundIconArray_; }

private:
    void showPrice(int slot, const Gift &gift);
    void showCount(int slot, const Gift &gift);

    std::vector<UIAsyncImageView *> imageArray_;
    std::vector<ui::Label *> labelArray_;
    std::vector<ui::Label *> valueLabelArray_;
    std::vector<ui::ImageView *> glodenImageArray_;
    std::vector<ui::ImageView *> soundIconArray_;
    std::vector<std::shared_ptr<Gift>> gifts_;
};
