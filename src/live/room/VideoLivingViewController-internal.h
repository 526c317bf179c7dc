#pragma once

// Small helpers and constants the room screen's files share (VideoLivingViewController*.cpp only).

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

#include "SocketBanzou.h"

namespace livingroom {
// Statuses of a request's context.
inline constexpr int kFinished = 3;
inline constexpr int kFailed = 4;
// The API server answers the room server's address with this when it cannot vouch for it (down,
// busy, or whatever listens there did not prove it is the room server).
inline constexpr int kSignallingUnavailable = 530;
inline constexpr int kAlertLogin = 1;
inline constexpr int kAlertLeaveMic = 2;
inline constexpr int kAlertReconnect = 3;
inline constexpr int kAlertLeaveRoom = 4;
inline constexpr int kSheetReqMic = 10;
inline constexpr int kCountDownSeconds = 15;
inline const QString kCountDownTick = QStringLiteral("countDown");
inline constexpr int kAlertQuitFamily = 5;
inline constexpr int kPromptPassword = 101;   // the password prompt (tag 1 among prompts)
inline constexpr int kPromptReport = 102;     // the report reason (tag 2 among prompts)

// A song length from the wire: milliseconds, however the number came; nonsense gives 0 and
// anything above a day is cut to a day, so no timer or label overflows.
inline double clampMs(double ms) {
    if (!std::isfinite(ms) || ms < 0)
        return 0;
    return std::min(ms, 24.0 * 3600 * 1000);
}

inline double banzouMs(const std::shared_ptr<SocketBanzou> &b) { return b ? clampMs(b->bztime) : 0; }

// Elapsed milliseconds the server reports ("escaped", "t_escaped"): text that may be anything.
inline double wireMs(const QString &text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? clampMs(v) : 0;
}

inline bool isPositiveNumber(const QString &uid) {
    bool ok = false;
    return uid.toLongLong(&ok) > 0 && ok;
}
}  // namespace livingroom
