#pragma once
// What a chat list tells the room screen that owns it: a tap on a line, and the start and the
// end of the user's own scrolling (the room holds back new lines while the user reads older ones),
// and a tap on a sender's avatar.

class ChatTableView;
class QString;
namespace ui {
struct IndexPath;
}

class ChatTableViewDelegate {
public:
    virtual ~ChatTableViewDelegate() = default;
    virtual void didSelectIndex(ChatTableView *, const ui::IndexPath &) {}
    virtual void cancelPerform() {}
    virtual void startPerform() {}
    // A tap on somebody's avatar (never the user's own line or a system line).
    virtual void showHeadView(const QString &) {}
};
