#include "LiveRoomMedia.h"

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

std::function<std::unique_ptr<LiveRoomMedia>()> &maker() {
    static std::function<std::unique_ptr<LiveRoomMedia>()> m;
    return m;
}
}  // namespace

std::unique_ptr<LiveRoomMedia> LiveRoomMedia::make() {
    if (maker()) {
        if (auto media = maker()())
            return media;
    }
    return std::make_unique<NoRoomMedia>();
}

void LiveRoomMedia::setMaker(std::function<std::unique_ptr<LiveRoomMedia>()> m) { maker() = std::move(m); }
