/*
 * Holds the analytics settings and the recorded events in one process-wide state. Each public
 * function locks the same mutex for its whole body, so calls may come from several threads.
 */
#include "Analytics.h"

#include <mutex>

namespace {
// reset() repeats these starting values by hand, so a new field or a changed default belongs in
// both places.
struct State {
    std::mutex mutex;
    bool started = false;
    QString key, channel;
    int policy = 0;
    bool crash = true;
    fnd::Value events = fnd::Value::array();
};
State &state() {
    static State s;
    return s;
}
}  // namespace

void Analytics::startWithAppkey(const QString &appKey, int reportPolicy, const QString &channel) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.started = true;
    s.key = appKey;
    s.policy = reportPolicy;
    s.channel = channel;
}

void Analytics::setCrashReportEnabled(bool enabled) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.crash = enabled;
}

// Nothing here asks whether the service was started, so earlier events are kept too. The list
// grows until reset().
void Analytics::event(const QString &name, const fnd::Value &attributes) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.append(fnd::Value{{"event", name}, {"attributes", attributes}});
}

bool Analytics::isStarted() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().started;
}
QString Analytics::appKey() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().key;
}
QString Analytics::channel() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().channel;
}
int Analytics::reportPolicy() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().policy;
}
bool Analytics::crashReportEnabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().crash;
}
fnd::Value Analytics::recordedEvents() {
    // The return value is built before the lock is released.
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().events;
}
// The fields are set one by one because State holds the locked mutex and can't be assigned as a
// whole.
void Analytics::reset() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.started = false;
    s.key.clear();
    s.channel.clear();
    s.policy = 0;
    s.crash = true;
    s.events = fnd::Value::array();
}
