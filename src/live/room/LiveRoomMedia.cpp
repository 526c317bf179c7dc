/*
 * Makes the room's media through a registered maker and carries media events to the main queue.
 * The handlers sit in an immutable table that is replaced whole under a lock, so a post reads a
 * consistent set while another thread sets new ones.
 */
#include "LiveRoomMedia.h"

#include "Dispatch.h"

namespace {
// Until the app registers its media, a room has none: it joins and chats without sound.
class NoRoomMedia : public LiveRoomMedia {
public:
    void startEngine(int, int) override {}
    void setEngineMode(int, int) override {}
    void stopEngine() override {}
    void connect(const LiveMediaPlan &) override {}
    void shutDown(int) override {}
    bool isConnected(bool) const override { return false; }
};

// The static inside the function is built on first use, so registering a maker does not depend on
// the order of static initialisation.
std::function<std::unique_ptr<LiveRoomMedia>()> &maker() {
    static std::function<std::unique_ptr<LiveRoomMedia>()> m;
    return m;
}
}  // namespace

std::unique_ptr<LiveRoomMedia> LiveRoomMedia::make() {
    if (maker()) {
        // A maker that returns null falls through to the silent media.
        if (auto media = maker()())
            return media;
    }
    return std::make_unique<NoRoomMedia>();
}

void LiveRoomMedia::setMaker(std::function<std::unique_ptr<LiveRoomMedia>()> m) { maker() = std::move(m); }

void LiveRoomMedia::setEvents(Events events) {
    std::lock_guard lock(eventsLock_);
    events_ = std::make_shared<const Events>(std::move(events));
}

std::shared_ptr<const LiveRoomMedia::Events> LiveRoomMedia::events() const {
    std::lock_guard lock(eventsLock_);
    return events_;
}

void LiveRoomMedia::postEngineStatus(int status) {
    std::weak_ptr<int> alive = alive_;
    auto e = events();
    // The lambda holds the handler table and a weak token, not the media, so a waiting event does
    // not prolong the media's life.
    fnd::mainAsync([alive, e, status] {
        if (!alive.expired() && e->engineStatus)
            e->engineStatus(status);
    });
}

void LiveRoomMedia::postVideoStreamCreated() {
    std::weak_ptr<int> alive = alive_;
    auto e = events();
    fnd::mainAsync([alive, e] {
        if (!alive.expired() && e->videoStreamCreated)
            e->videoStreamCreated();
    });
}
