/*
 * Runs audio in place through a chain of second-order peaking filters, one for each active band,
 * then applies the global gain. Setters check a value, store it in an atomic and then raise
 * version_; doRender compares that with seenVersion_ and has updateCoefficients rebuild the
 * filters before the slice is processed. Coefficients and filter memory therefore belong to the
 * render thread and need no lock. Property ids not handled here go on to AudioUnit.
 */
#include "EqualizerUnit.h"

#include <cmath>

namespace media {

namespace {
// Centres in Hz, about an octave apart to suit the default bandwidth of one octave.
const float kDefaultBands[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
}

EqualizerUnit::EqualizerUnit() : AudioUnit(1, 1) {
    inputs_[0].format = AudioStreamFormat::floatNonInterleaved(44100);
    outputs_[0].format = AudioStreamFormat::floatNonInterleaved(44100);
    // Bands 10 to 15 keep their initial 1000 Hz until set, and stay out of the sound until the
    // band count takes them in.
    for (std::uint32_t i = 0; i < 10; ++i) params_[i].frequency.store(kDefaultBands[i]);
}

// The same rule holds for both scopes. Two channels is the limit because BandState keeps filter
// memory for two.
bool EqualizerUnit::acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const {
    return f.formatId == kFormatLinearPCM && f.isFloat() && f.bitsPerChannel == 32 && f.isNonInterleaved() &&
           f.channelsPerFrame >= 1 && f.channelsPerFrame <= 2;
}

int EqualizerUnit::getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                                   bool *writable) const {
    if (id == kPropertyNumberOfBands || id == kPropertyMaxNumberOfBands || id == kPropertyBypassEffect) {
        if (size) *size = sizeof(std::uint32_t);
        // The band count can be written only until the unit is initialised; setProperty applies
        // the same rule.
        if (writable) *writable = id == kPropertyBypassEffect || (id == kPropertyNumberOfBands && !initialized_);
        return kAudioNoErr;
    }
    return AudioUnit::getPropertyInfo(id, scope, element, size, writable);
}

int EqualizerUnit::getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                               std::uint32_t *size) const {
    if (id == kPropertyNumberOfBands || id == kPropertyMaxNumberOfBands || id == kPropertyBypassEffect) {
        // *size is the caller's room on entry and the bytes written on return.
        if (!data || !size || *size < sizeof(std::uint32_t)) return kAudioParamErr;
        *static_cast<std::uint32_t *>(data) = id == kPropertyNumberOfBands ? numBands_.load()
                                              : id == kPropertyBypassEffect ? (bypass_.load() ? 1u : 0u)
                                                                            : kMaxBands;
        *size = sizeof(std::uint32_t);
        return kAudioNoErr;
    }
    return AudioUnit::getProperty(id, scope, element, data, size);
}

int EqualizerUnit::setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                               std::uint32_t size) {
    if (id == kPropertyMaxNumberOfBands) return kAudioUnitPropertyNotWritable;
    if (id == kPropertyBypassEffect) {
        if (!data || size < sizeof(std::uint32_t)) return kAudioParamErr;
        // No version bump is needed: doRender reads this flag itself on each slice, and the
        // coefficients do not depend on it.
        bypass_.store(*static_cast<const std::uint32_t *>(data) != 0);
        return kAudioNoErr;
    }
    if (id == kPropertyNumberOfBands) {
        if (initialized_) return kAudioUnitPropertyNotWritable;
        if (!data || size < sizeof(std::uint32_t)) return kAudioParamErr;
        std::uint32_t n = *static_cast<const std::uint32_t *>(data);
        // The upper bound also protects params_, since the parameter calls check a band against
        // this count before indexing.
        if (n == 0 || n > kMaxBands) return kAudioParamErr;
        numBands_.store(n);
        version_.fetch_add(1);
        return kAudioNoErr;
    }
    return AudioUnit::setProperty(id, scope, element, data, size);
}

int EqualizerUnit::getParameter(std::uint32_t id, AudioScope, std::uint32_t, float *value) const {
    if (!value) return kAudioParamErr;
    if (id == kGlobalGain) {
        *value = globalGain_.load();
        return kAudioNoErr;
    }
    // Splits an id into kind and band: 4003 gives base 4000 (kGain) and band 3. Ids 1 to 999 give
    // base 0 and end as invalid, which is why the global gain is matched beforehand.
    std::uint32_t base = id / 1000 * 1000, band = id - base;
    if (band >= numBands_.load()) return kAudioUnitInvalidParameter;
    const BandParams &p = params_[band];
    switch (base) {
    case kBypassBand: *value = p.bypass.load() ? 1.0f : 0.0f; break;
    case kFrequency: *value = p.frequency.load(); break;
    case kGain: *value = p.gain.load(); break;
    case kBandwidth: *value = p.bandwidth.load(); break;
    default: return kAudioUnitInvalidParameter;
    }
    return kAudioNoErr;
}

int EqualizerUnit::setParameter(std::uint32_t id, AudioScope, std::uint32_t, float value) {
    if (id == kGlobalGain) {
        if (value < -96 || value > 24) return kAudioParamErr;
        globalGain_.store(value);
        version_.fetch_add(1);
        return kAudioNoErr;
    }
    std::uint32_t base = id / 1000 * 1000, band = id - base;
    if (band >= numBands_.load()) return kAudioUnitInvalidParameter;
    BandParams &p = params_[band];
    switch (base) {
    case kBypassBand: p.bypass.store(value != 0.0f); break;
    case kFrequency:
        // Written as a negation so that NaN is refused along with zero and negative values.
        if (!(value > 0)) return kAudioParamErr;
        p.frequency.store(value);
        break;
    case kGain:
        if (value < -96 || value > 24) return kAudioParamErr;
        p.gain.store(value);
        break;
    case kBandwidth:
        if (value < 0.05f || value > 5.0f) return kAudioParamErr;
        p.bandwidth.store(value);
        break;
    default: return kAudioUnitInvalidParameter;
    }
    // Raised after the store, so a render thread that sees the new version also sees the new
    // value. Refused values return earlier and cause no rebuild.
    version_.fetch_add(1);
    return kAudioNoErr;
}

void EqualizerUnit::updateCoefficients() {
    const double fs = outputs_[0].format.sampleRate > 0 ? outputs_[0].format.sampleRate : 44100.0;
    const std::uint32_t n = numBands_.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < kMaxBands; ++i) {
        BandState &s = state_[i];
        const BandParams &p = params_[i];
        double gain = p.gain.load(std::memory_order_relaxed);
        double f = p.frequency.load(std::memory_order_relaxed);
        // A band at or above half the sample rate cannot be realised and is left out: at 22050 Hz
        // the default 16000 Hz band drops, as the limit is 11025.
        bool active = i < n && !p.bypass.load(std::memory_order_relaxed) && gain != 0.0 && f < fs * 0.5;
        if (!active) {
            s.active = false;
            // Clearing the memory keeps old sound from ringing out when the band comes back.
            s.z1[0] = s.z1[1] = s.z2[0] = s.z2[1] = 0;
            continue;
        }
        double bw = p.bandwidth.load(std::memory_order_relaxed);
        // The divisor is 40 because the response at the centre is A squared: 6 dB gives A = 1.413
        // and a peak gain of 1.995.
        double A = std::pow(10.0, gain / 40.0);
        double w0 = 2.0 * M_PI * f / fs;
        double sn = std::sin(w0), cs = std::cos(w0);
        // Turns the bandwidth in octaves into the filter's width term. The checks above keep f
        // between 0 and fs / 2, so sn is not zero. For 1000 Hz, one octave and 44100 Hz, alpha is
        // about 0.0504.
        double alpha = sn * std::sinh(std::log(2.0) / 2.0 * bw * w0 / sn);
        // Dividing the other coefficients by a0 spares the sample loop that division.
        double a0 = 1.0 + alpha / A;
        s.b0 = (1.0 + alpha * A) / a0;
        s.b1 = (-2.0 * cs) / a0;
        s.b2 = (1.0 - alpha * A) / a0;
        s.a1 = (-2.0 * cs) / a0;
        s.a2 = (1.0 - alpha / A) / a0;
        // A band that was already active keeps its memory, so a change while playing does not
        // restart it from zero.
        if (!s.active) s.z1[0] = s.z1[1] = s.z2[0] = s.z2[1] = 0;
        s.active = true;
    }
    globalLinear_ = std::pow(10.0, globalGain_.load(std::memory_order_relaxed) / 20.0);
}

int EqualizerUnit::doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                            std::uint32_t frames, AudioBufferList *io) {
    // The input is pulled straight into io and filtered there. On an error or with bypass on, the
    // buffers are left as pulled and the filter memory stands still.
    int err = pullInput(0, actionFlags, timeStamp, frames, io);
    if (err || bypass_.load(std::memory_order_relaxed)) return err;
    std::uint32_t v = version_.load(std::memory_order_acquire);
    // seenVersion_ starts at 0 and version_ at 1, so the first slice that gets here builds the
    // coefficients.
    if (v != seenVersion_) {
        seenVersion_ = v;
        updateCoefficients();
    }
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) {
        auto *x = static_cast<float *>(io->buffers[c].data);
        for (std::uint32_t b = 0; b < kMaxBands; ++b) {
            BandState &s = state_[b];
            if (!s.active) continue;
            // Each channel has its own memory, held in locals during the loop and stored back
            // afterwards so the next slice continues without a break.
            double z1 = s.z1[c], z2 = s.z2[c];
            for (std::uint32_t f = 0; f < frames; ++f) {
                double in = x[f];
                // Transposed direct form II: z1 must be updated before z2, because it needs the z2
                // of the previous sample.
                double out = s.b0 * in + z1;
                z1 = s.b1 * in - s.a1 * out + z2;
                z2 = s.b2 * in - s.a2 * out;
                x[f] = float(out);
            }
            s.z1[c] = z1;
            s.z2[c] = z2;
        }
        // A gain of 0 dB gives exactly 1.0 and skips this pass. Nothing is clipped, so boosted
        // samples may go beyond -1..1.
        if (globalLinear_ != 1.0)
            for (std::uint32_t f = 0; f < frames; ++f) x[f] = float(x[f] * globalLinear_);
    }
    return kAudioNoErr;
}

}  // namespace media
