/*
 * Feeds a recording graph with synthetic sound and counts what its voice side delivers, passing
 * the rig itself as the ref of every callback. The pool callbacks make the ramp and count frames,
 * while the graph callbacks move frames between the pools and the buffers they are handed. The
 * constructor starts both pools before it builds the graph, and stop() ends things in the reverse
 * order.
 */
#include "RecordingRenderRig.h"

#include "AudioGraphEx.h"
#include "SampleFormat.h"

RecordingRenderRig::RecordingRenderRig(double poolSeconds) : preview_(poolSeconds), record_(poolSeconds) {
    PoolCallback source;
    source.callbackRef = this;
    source.transType = 1;
    source.getBusCount = [](void *) { return 1; };
    source.isOn = [](void *, int bus) { return bus == 0; };
    source.transData = [](void *ref, int, std::uint32_t *frames, media::AudioBufferList *list, std::int64_t *) {
        auto *self = static_cast<RecordingRenderRig *>(ref);
        // Both channels get the same sawtooth, which peaks at 4095 x 1024 = 4193280, just under a
        // quarter of full scale in 8.24. next_ carries the position over, so a block goes on where
        // the last one ended.
        for (std::uint32_t i = 0; i < *frames; ++i)
            static_cast<std::int32_t *>(list->buffers[0].data)[i] = static_cast<std::int32_t *>(list->buffers[1].data)[i] =
                std::int32_t((self->next_ + i) % 4096) * 1024;
        self->next_ += *frames;
        return 0;
    };
    PoolCallback sink;
    sink.callbackRef = this;
    sink.transType = 0;
    sink.getBusCount = [](void *) { return 1; };
    sink.isOn = [](void *, int bus) { return bus == 0; };
    sink.transData = [](void *ref, int, std::uint32_t *frames, media::AudioBufferList *, std::int64_t *) {
        // Added on the pool's reader thread while voiceFrames() may be called from another, hence
        // the atomic.
        static_cast<RecordingRenderRig *>(ref)->voiceFrames_ += *frames;
        return 0;
    };
    preview_.setCallback(source);
    record_.setCallback(sink);
    preview_.start();
    record_.start();
    graph_ = AudioGraphEx::initWithMicMixerEQSpeaker(engine::clientFormat(44100), {&RecordingRenderRig::accompaniment, this},
                                                     {&RecordingRenderRig::voice, this});
}

RecordingRenderRig::~RecordingRenderRig() { stop(); }

void RecordingRenderRig::stop() {
    // The destructor calls this again after an explicit stop(), and the flag turns that second
    // call into a no-op.
    if (stopped_)
        return;
    stopped_ = true;
    // The graph goes first because its callbacks read from and write to both pools.
    graph_->stop();
    record_.stop();
    preview_.stop();
}

int RecordingRenderRig::accompaniment(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *, std::uint32_t bus,
                                      std::uint32_t frames, media::AudioBufferList *io) {
    auto *self = static_cast<RecordingRenderRig *>(ref);
    std::uint32_t got = 0;
    // A nonzero result only marks the buffer as silence; the callback itself still returns 0.
    if (poolReadFrames(&self->preview_, int(bus), frames, io, &got) != 0) *flags |= media::kRenderOutputIsSilence;
    return 0;
}

int RecordingRenderRig::voice(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                              media::AudioBufferList *io) {
    auto *self = static_cast<RecordingRenderRig *>(ref);
    std::uint32_t took = 0;
    poolWriteFrames(&self->record_, 0, frames, io, &took);
    return 0;
}
