#pragma once
// The singer's settings on the recording screen: the accompaniment and voice volumes, the bass
// level and the chosen voice effect. They are kept between recordings as one record of the
// session's cache slot 9 under the uid "song_studio", which the older record room shares.
//
// The record stores each volume as 1 minus the volume ("%f" text) so that a missing record reads
// as full volume; the effect is the button index as "%d" text. fromDict takes the stored values
// as they are; restoreFromStore() turns them back into volumes.

#include "CacheCoding.h"

#include <array>

class Session;

class SingingSettings : public CacheCoding {
public:
    static constexpr int kCacheType = 9;
    static constexpr int kNoEffect = 4;
    static constexpr float kDefaultBass = 0.2f;

    // One reverb preset per effect button 0..3.
    struct ReverbPreset {
        float roomsize, wet, dry, mode, width, damp;
    };
    static const ReverbPreset &preset(int index);   // index clamped to 0..3

    // [0] accompaniment (engine bus 0), [1] voice (bus 1), [2] bass level; each 0..1.
    std::array<float, 3> m_volume{0, 0, 0};
    int m_effectIndex = 0;

    QString uid() const override;
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;

    // The stored values turned back into volumes (the bass level always starts at 0.2).
    void turnStoredValues();
    // Reads the last stored record (if any) into the fields, then turns them; what the screen
    // does when it loads and when the singer presses restore.
    void restoreFromStore(Session *session);
    void store(Session *session) const;
};
