#pragma once
// One line of a room chat list: the sender's avatar, nickname and the line's text. System lines
// (uid "-67453") are drawn in the system colour.

#include "TableViewCell.h"

#include <memory>

class SVSocketMessage;
class UIAsyncImageView;
namespace ui {
class Label;
}

class ChatCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit ChatCell(const QString &reuseIdentifier);

    void cellForChat(const std::shared_ptr<SVSocketMessage> &line);
    std::shared_ptr<SVSocketMessage> currentSocket() const { return line_; }
    ui::Label *userNameLabel() const { return name_; }
    ui::Label *chatContent() const { return content_; }

private:
    std::shared_ptr<SVSocketMessage> line_;
    UIAsyncImageView *head_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *content_ = nullptr;
};
