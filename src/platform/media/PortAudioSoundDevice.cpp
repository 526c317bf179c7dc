/*
 * Runs an audio callback from a PortAudio stream. open() picks the default devices and builds the
 * stream, start() sets it going, and from then on PortAudio's own thread enters paCallback, which
 * passes through streamCallback to the function given to open(). stop() leaves the stream open for
 * another start(), while close() gives up the stream and then this object's share of the library.
 * That share is counted across all objects here behind one mutex: the first user initializes
 * PortAudio and the last one terminates it.
 */
#include "PortAudioSoundDevice.h"

#include "AudioTypes.h"
#include "RealtimeScheduling.h"

#include <portaudio.h>

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#ifdef SV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace media {

namespace {
#ifdef SV_HAVE_ALSA
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
#endif

// A function-local static is built on first use, so the lock is ready even for a caller that runs
// during static initialization.
std::mutex &paMutex() {
    static std::mutex m;
    return m;
}
// Read and changed only with paMutex held.
int paUsers = 0;

// The class declares streamCallback with plain pointer and integer types, so its header needs no
// PortAudio types; this function has the exact signature the library expects.
int paCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *timeInfo,
               PaStreamCallbackFlags flags, void *userData) {
    return PortAudioSoundDevice::streamCallback(input, output, frames, timeInfo, flags, userData);
}

void quietJackLine(const char *) {}

// PortAudio probes JACK, whose library prints to stderr when no JACK server runs; when that
// library is loaded, its messages go nowhere.
void quietJack() {
    using Setter = void (*)(void (*)(const char *));
    // Looking the setters up by name at run time avoids linking against JACK; a name that is not
    // found is skipped.
    for (const char *name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, name))) set(&quietJackLine);
}

// The handlers go in before Pa_Initialize(), because that call does the probing that prints. A
// failed initialization leaves the count at zero, so the next caller tries again.
bool acquire(std::string *error) {
    std::lock_guard<std::mutex> lock(paMutex());
    if (paUsers == 0) {
#ifdef SV_HAVE_ALSA
        snd_lib_error_set_handler(quietAlsa);
#endif
        quietJack();
        PaError err = Pa_Initialize();
        if (err != paNoError) {
            if (error) *error = Pa_GetErrorText(err);
            return false;
        }
    }
    ++paUsers;
    return true;
}

void release() {
    std::lock_guard<std::mutex> lock(paMutex());
    if (paUsers > 0 && --paUsers == 0) Pa_Terminate();
}
}  // namespace

PortAudioSoundDevice::PortAudioSoundDevice() = default;

PortAudioSoundDevice::~PortAudioSoundDevice() { close(); }

// Takes a share just for the count: with one device open the users go 1, 2, 1 and the library
// stays up.
int PortAudioSoundDevice::deviceCount() {
    if (!acquire(nullptr)) return -1;
    int n = Pa_GetDeviceCount();
    release();
    return n < 0 ? -1 : n;
}

int PortAudioSoundDevice::open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) {
    if (stream_) return kAudioUnitCannotDoNow;
    if (!callback) return kAudioParamErr;
    if (!initialized_) {
        // A later failure in open() keeps this share, so a retry does not take a second one;
        // close() gives it back.
        if (!acquire(&error_)) return kAudioDeviceUnavailable;
        initialized_ = true;
    }
    config_ = config;
    callback_ = callback;
    ref_ = ref;
    PaStreamParameters in{}, out{};
    PaDeviceIndex inDev = config.inputChannels > 0 ? Pa_GetDefaultInputDevice() : paNoDevice;
    PaDeviceIndex outDev = config.outputChannels > 0 ? Pa_GetDefaultOutputDevice() : paNoDevice;
    if (outDev == paNoDevice && config.outputChannels > 0) {
        error_ = "no output device";
        return kAudioDeviceUnavailable;
    }
    if (inDev != paNoDevice) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(inDev);
        int channels = info ? info->maxInputChannels : 0;
        if (channels < 1) inDev = paNoDevice;
        else {
            in.device = inDev;
            // Asks for no more than the device has: 2 channels wanted from a mono microphone opens
            // 1, and config_ then reports 1.
            in.channelCount = channels >= config.inputChannels ? config.inputChannels : channels;
            in.sampleFormat = paFloat32;
            in.suggestedLatency = info->defaultLowInputLatency;
            config_.inputChannels = in.channelCount;
        }
    }
    if (inDev == paNoDevice) config_.inputChannels = 0;
    if (outDev != paNoDevice) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(outDev);
        out.device = outDev;
        out.channelCount = config.outputChannels;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info ? info->defaultLowOutputLatency : 0.01;
        if (info && info->name) name_ = info->name;
    }
    // A null parameter block leaves that direction out of the stream.
    PaError err = Pa_OpenStream(reinterpret_cast<PaStream **>(&stream_), inDev != paNoDevice ? &in : nullptr,
                                outDev != paNoDevice ? &out : nullptr, config.sampleRate, config.framesPerBuffer,
                                paNoFlag, &paCallback,
                                this);
    if (err != paNoError) {
        error_ = Pa_GetErrorText(err);
        stream_ = nullptr;
        return kAudioDeviceUnavailable;
    }
    latency_ = {};
    if (const PaStreamInfo *info = Pa_GetStreamInfo(static_cast<PaStream *>(stream_))) {
        latency_.input = config_.inputChannels > 0 ? info->inputLatency : 0;
        latency_.output = info->outputLatency;
        // A figure of zero is no figure: every real stream buffers at least one period each way.
        latency_.known = latency_.output > 0 && (config_.inputChannels == 0 || latency_.input > 0);
    }
    return kAudioNoErr;
}

int PortAudioSoundDevice::streamCallback(const void *input, void *output, unsigned long frames, const void *,
                                         unsigned long, void *userData) {
    auto *self = static_cast<PortAudioSoundDevice *>(userData);
    // PortAudio starts a callback thread of its own at every start: the first buffer of each asks
    // for real-time scheduling for it.
    if (!self->realtimeAsked_.exchange(true, std::memory_order_relaxed)) RealtimeScheduling::requestForThisThread();
    float *out = static_cast<float *>(output);
    // Silence goes in first, so whatever the callback leaves unwritten is not heard as stale data.
    // For 256 stereo frames that is 256 * 2 * 4 = 2048 bytes.
    if (out) std::memset(out, 0, sizeof(float) * frames * self->config_.outputChannels);
    self->callback_(self->ref_, static_cast<const float *>(input), out, std::uint32_t(frames));
    return paContinue;
}

int PortAudioSoundDevice::start() {
    if (!stream_) return kAudioUnitUninitialized;
    // Cleared before the stream starts, since the new thread may deliver its first buffer before
    // Pa_StartStream() returns.
    realtimeAsked_.store(false, std::memory_order_relaxed);
    PaError err = Pa_StartStream(static_cast<PaStream *>(stream_));
    if (err != paNoError) {
        error_ = Pa_GetErrorText(err);
        return kAudioDeviceUnavailable;
    }
    return kAudioNoErr;
}

int PortAudioSoundDevice::stop() {
    if (!stream_) return kAudioNoErr;
    // A stream whose callback thread ended on its own (ALSA failed a poll) is no longer active
    // but not stopped either, and PortAudio refuses to start it again until it is.
    if (Pa_IsStreamStopped(static_cast<PaStream *>(stream_)) == 0) Pa_StopStream(static_cast<PaStream *>(stream_));
    return kAudioNoErr;
}

bool PortAudioSoundDevice::isRunning() const {
    // PortAudio answers with a negative code on error, so only an exact 1 counts as running.
    return stream_ && Pa_IsStreamActive(static_cast<PaStream *>(stream_)) == 1;
}

// The stream must be closed before the library share goes, as release() may terminate PortAudio.
// Both marks are cleared, so a second call, such as the destructor's, does nothing.
void PortAudioSoundDevice::close() {
    if (stream_) {
        stop();
        Pa_CloseStream(static_cast<PaStream *>(stream_));
        stream_ = nullptr;
    }
    if (initialized_) {
        release();
        initialized_ = false;
    }
}

}  // namespace media
