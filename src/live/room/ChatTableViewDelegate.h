#pragma once
// What a chat list tells the room screen that owns it: a tap on a line, and the start and the
// end of the user's own scrolling (the room holds back new lines while the user reads older ones).

class ChatTableView;
namespace ui {
struct IndexPath;
}

class ChatTableViewDelegate {
public:
    virtual ~ChatTableViewDelegate() = default;
    virtual void didSelectIndex(ChatTableView *, const ui::IndexPath &) {}
    virtual void cancelPerform() {}
    virtual void startPerform() {}
};
