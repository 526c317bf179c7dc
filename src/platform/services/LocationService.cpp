/*
 * Plays the part of a location manager from scripted values: the fix, error code and placemarks
 * are shared by the process, while the single LocationService holds the handlers and the updating
 * flag. Starting queues one deliver(), which reports the error or the fix, so each start gives at
 * most one report rather than a stream.
 */
#include "LocationService.h"

#include "Dispatch.h"

#include <QPointer>
#include <QStringList>

namespace {
std::optional<LocationFix> &scriptedFix() {
    // The environment is read once, on first use. "52.5,13.4" gives latitude 52.5 and longitude
    // 13.4; a missing part, a third part or a non-number gives no fix.
    static std::optional<LocationFix> fix = [] () -> std::optional<LocationFix> {
        const QStringList parts = QString::fromLocal8Bit(qgetenv("SV_LOCATION")).split(QLatin1Char(','));
        if (parts.size() != 2)
            return std::nullopt;
        bool ok1 = false, ok2 = false;
        LocationFix f{parts[0].toDouble(&ok1), parts[1].toDouble(&ok2)};
        if (!ok1 || !ok2)
            return std::nullopt;
        return f;
    }();
    return fix;
}
int g_error = 0;
fnd::Value &placemarks() {
    static fnd::Value p;
    return p;
}
}  // namespace

LocationService *LocationService::shared() {
    static LocationService *s = new LocationService;
    return s;
}

void LocationService::setHandlers(FixHandler onFix, ErrorHandler onError) {
    onFix_ = std::move(onFix);
    onError_ = std::move(onError);
}

void LocationService::startUpdatingLocation() {
    updating_ = true;
    ++starts_;
    QPointer<LocationService> self(this);
    fnd::mainAsync([self] {
        if (self)
            self->deliver();
    });
}

void LocationService::deliver() {
    // Checked again here because updating may have been stopped after the delivery was queued.
    if (!updating_)
        return;
    // A scripted error hides the fix, even when both are set.
    if (g_error != 0) {
        if (onError_)
            onError_(g_error, QStringLiteral("location error %1").arg(g_error));
        return;
    }
    if (scriptedFix() && onFix_)
        onFix_(*scriptedFix());
}

void LocationService::stopUpdatingLocation() { updating_ = false; }

void LocationService::reverseGeocodeLocation(const LocationFix &, GeocodeHandler completion) {
    const fnd::Value found = placemarks();
    fnd::mainAsync([found, completion] {
        if (!completion)
            return;
        // No placemarks is answered with an empty array and an empty error string, not as a
        // failure.
        if (found.count() > 0)
            completion(found, QString());
        else
            completion(fnd::Value::array(), QString());
    });
}

void LocationService::setScriptedFix(std::optional<LocationFix> fix) { scriptedFix() = fix; }
void LocationService::setScriptedError(int code) { g_error = code; }
void LocationService::setScriptedPlacemarks(const fnd::Value &p) { placemarks() = p; }

void LocationService::reset() {
    // Leaves no fix at all; SV_LOCATION is not read again.
    scriptedFix() = std::nullopt;
    g_error = 0;
    placemarks() = fnd::Value();
    LocationService *s = shared();
    s->updating_ = false;
    s->starts_ = 0;
    s->onFix_ = {};
    s->onError_ = {};
}
