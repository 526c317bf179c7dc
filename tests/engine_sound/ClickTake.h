#pragma once
// The alignment measurement the sound tests and the engine benchmark share. An accompaniment of
// clicks (left channel only) is recorded as a take on whatever device the audio session makes
// (the sound server, whose microphone is the sink's monitor, or a test double with a loop from
// speaker to microphone). Read back: in the voice file, each click's copy against the click in
// the accompaniment; in the saved mix, the voice's copy (alone in the right channel, as the
// capture is mono) against the accompaniment's click (left minus right). Lags are in samples at
// 44100 Hz, positive when the copy comes late; 0 is a voice on the beat.

#include <string>
#include <vector>

namespace clicktake {

constexpr int kRate = 44100;

struct Take {
    bool ok = false;
    std::string error;                // why, when not ok
    // Per click whose copy was found in both files, in the same order.
    std::vector<int> voiceLags;       // in the voice file
    std::vector<int> mixLags;         // in the saved mix
    int clicks = 0;                   // clicks in the accompaniment that were measured for
    // Where the voice file's and the accompaniment's sound start in the saved mix (its encoder's
    // priming): equal when the mix carries the voice where the voice file has it.
    int mixVoiceOffset = 0, mixAccOffset = 0;
    double roundTripFrames = -1;      // what the engine's device said its round trip was (-1: unknown)
    int median(const std::vector<int> &lags) const;
    // Every click came back in the mix, all at one distance (within a millisecond): the streams
    // neither dropped nor padded frames during the take.
    bool steady() const;
    // The worst distance from 0 in ms over the lags, and how many lie within `ms`.
    static double worstMs(const std::vector<int> &lags);
    static int within(const std::vector<int> &lags, double ms);
};

// Writes the accompaniment: `seconds` long, a click every 0.25 s from 0.5 s on; "wav" or "mp3".
bool writeClicks(const std::string &path, double seconds);

// Records a take of `accompaniment` into `dir` ("record.caf" and "mixer_tmp.mp4") with the
// session's device at its buffer size, for `seconds` of play, and measures it.
Take recordAndMeasure(const std::string &accompaniment, const std::string &dir, double seconds);

}  // namespace clicktake
