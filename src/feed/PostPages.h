#pragma once
// How a post list's reply joins the rows a screen shows, the same in every timeline with counts
// (the home feed's followed works, the message centre's lists). A next page follows the rows.
// The newest page asked afresh (a list opened or pulled) takes the rows' place, so every row
// shows the counts the server has now, not those of when it was first listed. The posts new
// since the newest row go on top, and take the rows' place when more than a page is new (the
// list then pages on below them). A post shows once.

#include <memory>
#include <vector>

class WeiBo;
class WeiBoList;

class PostPages {
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    PostPages() = delete;

    // The rows after `list`'s finished reply, with `held` the rows shown before it.
    static Rows joined(const Rows &held, WeiBoList &list);
};
