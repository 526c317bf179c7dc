/*
 * Converts the singer's settings to and from the session's cache record and holds the reverb
 * presets. Since toDict stores 1 minus each volume, loading takes two steps: fromDict copies and
 * limits the stored numbers, then turnStoredValues inverts them.
 */
#include "SingingSettings.h"

#include "Session.h"
#include "Value.h"

#include <algorithm>

namespace {
constexpr SingingSettings::ReverbPreset kPresets[4] = {
    {0.9f, 0.333f, 0.75f, 0, 1.0f, 0.5f},
    {0.7f, 0.333f, 0.75f, 0, 0.7f, 0.25f},
    {0.5f, 0.333f, 0.75f, 0, 0.5f, 0.25f},
    {0.25f, 0.333f, 0.75f, 0, 0.25f, 0.1f},
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

const SingingSettings::ReverbPreset &SingingSettings::preset(int index) { return kPresets[std::clamp(index, 0, 3)]; }

QString SingingSettings::uid() const { return QStringLiteral("song_studio"); }

fnd::Value SingingSettings::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("effect", QString::asprintf("%d", m_effectIndex));
    d.set("volume0", QString::asprintf("%f", double(1 - m_volume[0])));
    d.set("volume1", QString::asprintf("%f", double(1 - m_volume[1])));
    d.set("volume2", QString::asprintf("%f", double(1 - m_volume[2])));
    d.set("uid", uid());
    return d;
}

void SingingSettings::fromDict(const fnd::Value &dict) {
    // A damaged record must not give a button or a volume outside the panel's range.
    const int effect = int(dict.integerForKey("effect"));
    // kNoEffect (4) is a valid choice and is kept; 5 or -1 falls back to button 0.
    m_effectIndex = effect >= 0 && effect <= kNoEffect ? effect : 0;
    m_volume[0] = clamp01(float(dict.floatForKey("volume0")));
    m_volume[1] = clamp01(float(dict.floatForKey("volume1")));
    m_volume[2] = clamp01(float(dict.floatForKey("volume2")));
}

// Must run once per load, as a second turn would invert the volumes again: a stored 0.3 becomes
// 0.7, then 0.3. The stored bass is replaced by the default.
void SingingSettings::turnStoredValues() {
    m_volume[0] = 1 - m_volume[0];
    m_volume[1] = 1 - m_volume[1];
    m_volume[2] = kDefaultBass;
}

void SingingSettings::restoreFromStore(Session *session) {
    if (session)
        session->fillWithCache(kCacheType, *this);
    turnStoredValues();
}

void SingingSettings::store(Session *session) const {
    if (session)
        session->setCacheObject(kCacheType, *this);
}
