/*
 * Holds the now-playing info and the single remote-control handler for the process, and starts or
 * stops the MPRIS service along with that handler.
 */
#include "NowPlaying.h"

#include "MprisService.h"

namespace {
fnd::Value g_info;
int g_changes = 0;
NowPlaying::RemoteHandler g_handler;
}  // namespace

void NowPlaying::setNowPlayingInfo(const fnd::Value &info) {
    g_info = info;
    ++g_changes;
    // Comes last because the announcement reads back both the info and the change count.
    MprisService::infoChanged();
}
fnd::Value NowPlaying::nowPlayingInfo() { return g_info; }
int NowPlaying::changeCount() { return g_changes; }

void NowPlaying::beginReceivingRemoteControlEvents(RemoteHandler handler) {
    // Set before the service starts, so the first desktop command finds a handler.
    g_handler = std::move(handler);
    MprisService::start();
}

void NowPlaying::endReceivingRemoteControlEvents() {
    g_handler = {};
    MprisService::stop();
}
bool NowPlaying::isReceiving() { return bool(g_handler); }

void NowPlaying::sendRemoteControlEvent(int subtype, int type) {
    if (g_handler)
        g_handler(type, subtype);
}

void NowPlaying::reset() {
    g_info = fnd::Value();
    g_changes = 0;
    g_handler = {};
    MprisService::stop();
}
