/*
 * Forwards desktop transport calls to NowPlaying as remote-control events and answers the two
 * changing properties from MprisService.
 */
#include "MprisPlayerAdaptor.h"

#include "MprisService.h"
#include "NowPlaying.h"

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}

// The same static functions fill the PropertiesChanged signal, so a property read and the signal
// follow the same rules.
QString MprisPlayerAdaptor::playbackStatus() const { return MprisService::playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return MprisService::metadata(); }

// Only the subtype is chosen here; without a registered handler NowPlaying drops the event.
void MprisPlayerAdaptor::Play() { NowPlaying::sendRemoteControlEvent(NowPlaying::kPlay); }
void MprisPlayerAdaptor::Pause() { NowPlaying::sendRemoteControlEvent(NowPlaying::kPause); }
void MprisPlayerAdaptor::Stop() { NowPlaying::sendRemoteControlEvent(NowPlaying::kStop); }
void MprisPlayerAdaptor::PlayPause() { NowPlaying::sendRemoteControlEvent(NowPlaying::kTogglePlayPause); }
void MprisPlayerAdaptor::Next() { NowPlaying::sendRemoteControlEvent(NowPlaying::kNextTrack); }
void MprisPlayerAdaptor::Previous() { NowPlaying::sendRemoteControlEvent(NowPlaying::kPreviousTrack); }
