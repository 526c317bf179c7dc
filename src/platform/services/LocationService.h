#pragma once
// Location stand-in: one manager that, while updating, reports the configured fix (none by
// default; $SV_LOCATION "latitude,longitude" or a test sets one) and a reverse geocoder that
// answers the configured placemarks (none by default, which reads as "no results").

#include "Value.h"

#include <QObject>

#include <functional>
#include <optional>

struct LocationFix {
    double latitude = 0;
    double longitude = 0;
};

class LocationService : public QObject {
    Q_OBJECT
public:
    using FixHandler = std::function<void(const LocationFix &fix)>;
    using ErrorHandler = std::function<void(int code, const QString &error)>;
    // Placemarks: dictionaries with "locality", "administrativeArea", "subLocality", "City", "State".
    using GeocodeHandler = std::function<void(const fnd::Value &placemarks, const QString &error)>;

    static LocationService *shared();

    void setHandlers(FixHandler onFix, ErrorHandler onError);
    void setDesiredAccuracy(double metres) { accuracy_ = metres; }
    void setDistanceFilter(double metres) { distance_ = metres; }
    double desiredAccuracy() const { return accuracy_; }
    double distanceFilter() const { return distance_; }
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }
    int startCount() const { return starts_; }

    void reverseGeocodeLocation(const LocationFix &fix, GeocodeHandler completion);

    // ---- scripting ----
    static void setScriptedFix(std::optional<LocationFix> fix);
    static void setScriptedError(int code);                    // 0: none
    static void setScriptedPlacemarks(const fnd::Value &placemarks);
    static void reset();

private:
    LocationService() = default;
    void deliver();
    FixHandler onFix_;
    ErrorHandler onError_;
    double accuracy_ = 0, distance_ = 0;
    bool updating_ = false;
    int starts_ = 0;
};
