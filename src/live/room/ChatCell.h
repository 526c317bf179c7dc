#pragma once
// One line of a room chat list: the sender's avatar, nickname and the line's text. System lines
// (uid "-67453") are drawn in the system colour. A join line shows the newcomer's level badge
// (and his verified badge), a gift line ("ChatGiftCell") the gift's picture. A tap on the avatar
// opens the sender's card.

#include "TableViewCell.h"

#include <functional>
#include <memory>

class SVSocketMessage;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class ChatCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit ChatCell(const QString &reuseIdentifier);

    void cellForChat(const std::shared_ptr<SVSocketMessage> &line);
    // What a tap on the avatar does with the cell's line.
    void setHeadAction(std::function<void(const std::shared_ptr<SVSocketMessage> &line)> action) { headAction_ = std::move(action); }
    void showBigHead();
    UIAsyncImageView *headView() const { return head_; }
    std::shared_ptr<SVSocketMessage> currentSocket() const { return line_; }
    ui::Label *userNameLabel() const { return name_; }
    ui::Label *chatContent() const { return content_; }
    UIAsyncImageView *levelImageView() const { return level_; }
    ui::ImageView *authImageView() const { return auth_; }
    UIAsyncImageView *giftImageView() const { return gift_; }   // null outside gift lines

    static constexpr double kNameWidth = 267;
    static constexpr double kNameWidthWithLevel = 244;
    static constexpr double kNameWidthWithBadges = 211;

private:
    std::shared_ptr<SVSocketMessage> line_;
    std::function<void(const std::shared_ptr<SVSocketMessage> &line)> headAction_;
    UIAsyncImageView *head_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *content_ = nullptr;
    UIAsyncImageView *level_ = nullptr;
    ui::ImageView *auth_ = nullptr;
    UIAsyncImageView *gift_ = nullptr;
};
