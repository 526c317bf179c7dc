/*
 * Wraps one media audio unit, chosen by the node's type number, and links it with other nodes into
 * a pull chain. Construction creates the unit and pushes formats, the render callback and the
 * enable switches into it; ready() then initializes it and start() sets it going. Types 0 and 3
 * run on their unit's own start and stop, type 6 on a thread of the node, and the others render
 * when a node downstream pulls them. Such a pull lands in defaultRenderCallback(), which fetches
 * the upstream audio and then runs the input's own handler. Control calls and rendering meet in
 * the atomic status, bypass and output switches.
 */
#include "AudioNodeEx.h"

#include "EngineLog.h"
#include "SampleFormat.h"

#include "AudioSession.h"
#include "AudioUnit.h"
#include "EqualizerUnit.h"
#include "FormatConverterUnit.h"
#include "GenericOutputUnit.h"
#include "MixerUnit.h"
#include "RemoteIOUnit.h"

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace media;

namespace {

const float kBands[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// An id without a name here comes out as the bare number, so a log line stays usable for an
// unlisted property.
std::string propertyName(std::uint32_t id) {
    const char *name = nullptr;
    switch (id) {
    case kPropertyMaximumFramesPerSlice: name = "maxium Frames per slice"; break;
    case kPropertySampleRate: name = "sample rate"; break;
    case kPropertyStreamFormat: name = "stream format"; break;
    case kPropertyElementCount: name = "element count"; break;
    case kPropertySetRenderCallback: name = "render callback"; break;
    case kPropertyMakeConnection: name = "make connection"; break;
    default: break;
    }
    char text[64];
    if (name) std::snprintf(text, sizeof text, "%s[%ld]", name, long(id));
    else std::snprintf(text, sizeof text, "%ld", long(id));
    return text;
}

const char *scopeName(std::uint32_t scope) { return scope == kScopeInput ? "input" : "output"; }

// Reads a status as four characters, highest byte first, because audio status codes are often
// packed text. Bytes outside printable ASCII become dots: 0x666D743F gives "fmt?", while -50
// (0xFFFFFFCE) gives four dots.
std::string fourChars(int status) {
    char c[5];
    unsigned u = unsigned(status);
    for (int i = 0; i < 4; ++i) {
        char ch = char((u >> (24 - 8 * i)) & 0xff);
        c[i] = (ch >= 32 && ch < 127) ? ch : '.';
    }
    c[4] = 0;
    return c;
}

}  // namespace

AudioNodeEx::AudioNodeEx() {
    inAsbd = outAsbd = asbd = engine::clientFormat(44100);
}

// Formats and bus count are settled before the unit exists, since setDefaultProperty() copies the
// formats into it. Type 2 uses the equalizer format on both sides, type 4 leaves in it and type 5
// enters in it, so a chain of 4, 2 and 5 fits together without further setup.
AudioNodeEx::AudioNodeEx(int t, const std::string &id) : AudioNodeEx() {
    type = t;
    identification = id;
    if (type == 2) inAsbd = outAsbd = engine::equalizerFormat(44100);
    else if (type == 4) outAsbd = engine::equalizerFormat(44100);
    else if (type == 5) inAsbd = engine::equalizerFormat(44100);
    if (type == 3) oBusCount = 2;
    createUnit();
    if (unit_) setDefaultProperty();
}

// The silence thread renders through unit_ and reads status_, so it is asked to stop and joined
// before the unit is stopped and uninitialized.
AudioNodeEx::~AudioNodeEx() {
    if (type == 6 && thread_.joinable()) {
        setStatus(kStopRequested);
        if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
        else thread_.detach();
    }
    if (unit_) {
        if (type == 0 || type == 3) unit_->stop();
        unit_->uninitialize();
    }
    engine::engineLog("AudioNodeEx dealloc %s", description().c_str());
}

const char *AudioNodeEx::typeName(int t) {
    static const char *names[] = {"speaker", "mixer", "eq", "mic", "convIn", "convOut", "silence"};
    return t >= 0 && t <= 6 ? names[t] : "unknown";
}

// Types 4 and 5 share a unit class and differ only in their formats. An unknown type leaves unit_
// empty, and property and parameter calls on the node then return kAudioUnitUninitialized.
void AudioNodeEx::createUnit() {
    switch (type) {
    case 0:
    case 3: unit_ = std::make_unique<RemoteIOUnit>(); break;
    case 1: unit_ = std::make_unique<MixerUnit>(); break;
    case 2: unit_ = std::make_unique<EqualizerUnit>(); break;
    case 4:
    case 5: unit_ = std::make_unique<FormatConverterUnit>(); break;
    case 6: unit_ = std::make_unique<GenericOutputUnit>(); break;
    default: unit_.reset(); break;
    }
}

std::string AudioNodeEx::description() const {
    char text[160];
    std::snprintf(text, sizeof text, "[%p, type=%s] [outBusCount %ld] [inBusCount %ld]", static_cast<const void *>(this),
                  typeName(type), long(oBusCount), long(iBusCount));
    return text;
}

int AudioNodeEx::getProperty(std::uint32_t id, std::uint32_t scope, std::uint32_t element, void *data,
                             std::uint32_t *size) const {
    if (!unit_) return kAudioUnitUninitialized;
    int err = unit_->getProperty(id, AudioScope(scope), element, data, size);
    if (err)
        engine::engineLog("AudioUnitGetProperty %s %s bus %d <%s> return %d, %08X, %s", description().c_str(),
                          scopeName(scope), int(element), propertyName(id).c_str(), err, unsigned(err),
                          fourChars(err).c_str());
    return err;
}

// Asks the unit first whether the property can be written. A read-only one counts as handled: it
// is logged, nothing is written and the result is kAudioNoErr. A failed query skips the write and
// is logged and returned like a failed write.
int AudioNodeEx::setProperty(std::uint32_t id, std::uint32_t scope, std::uint32_t element, const void *data,
                             std::uint32_t size) {
    if (!unit_) return kAudioUnitUninitialized;
    bool writable = false;
    int err = unit_->getPropertyInfo(id, AudioScope(scope), element, nullptr, &writable);
    if (err == kAudioNoErr && !writable) {
        engine::engineLog("%s Read only property %s bus %d <%s>", description().c_str(), scopeName(scope), int(element),
                          propertyName(id).c_str());
        return kAudioNoErr;
    }
    if (err == kAudioNoErr) err = unit_->setProperty(id, AudioScope(scope), element, data, size);
    if (err)
        engine::engineLog("AudioUnitSetProperty %s %s bus %d <%s> return %d, %08X, %s", description().c_str(),
                          scopeName(scope), int(element), propertyName(id).c_str(), err, unsigned(err),
                          fourChars(err).c_str());
    return err;
}

int AudioNodeEx::getParameter(std::uint32_t id, std::uint32_t scope, std::uint32_t element, float *value) const {
    if (!unit_) return kAudioUnitUninitialized;
    int err = unit_->getParameter(id, AudioScope(scope), element, value);
    if (err)
        engine::engineLog("AudioUnitGetParameter %s %s return %d, %08X, %s", description().c_str(), scopeName(scope),
                          err, unsigned(err), fourChars(err).c_str());
    return err;
}

int AudioNodeEx::setParameter(std::uint32_t id, std::uint32_t scope, std::uint32_t element, float value) {
    if (!unit_) return kAudioUnitUninitialized;
    int err = unit_->setParameter(id, AudioScope(scope), element, value);
    if (err)
        engine::engineLog("AudioUnitSetParameter %s %s return %d, %08X, %s", description().c_str(), scopeName(scope),
                          err, unsigned(err), fourChars(err).c_str());
    return err;
}

// Reads inAsbd and outAsbd and registers this node as the callback's ref, so it has to run again
// whenever unit_ is replaced, as fixIOS7_66628() does. A setting that fails is logged by
// setProperty() and the following ones are still tried.
void AudioNodeEx::setDefaultProperty() {
    if (!unit_) return;
    std::uint32_t maxFrames = 4096;
    setProperty(kPropertyMaximumFramesPerSlice, kScopeGlobal, 0, &maxFrames, sizeof maxFrames);
    setProperty(kPropertyStreamFormat, kScopeInput, 0, &inAsbd, sizeof inAsbd);
    setProperty(kPropertyStreamFormat, kScopeOutput, 0, &outAsbd, sizeof outAsbd);
    RenderCallbackStruct cb{&AudioNodeEx::defaultRenderCallback, this};
    setProperty(kPropertySetRenderCallback, kScopeInput, 0, &cb, sizeof cb);
    std::uint32_t one = 1;
    // As in Core Audio's remote I/O unit, element 1 is the capture side: capture is enabled on its
    // input scope, while the format of the captured frames is set on its output scope.
    if (type == 3) {
        setProperty(kPropertyEnableIO, kScopeInput, 1, &one, sizeof one);
        setProperty(kPropertyStreamFormat, kScopeOutput, 1, &outAsbd, sizeof outAsbd);
    }
    if (type == 0 || type == 3) setProperty(kPropertyEnableIO, kScopeOutput, 0, &one, sizeof one);
    if (type == 2) {
        setNumBands(10);
        setBands();
        engine::engineLog("%s maxnumber of bands %lu, inused bands %lu", description().c_str(),
                          (unsigned long)maxNumberOfBands(), (unsigned long)numBands());
    }
}

// Records the format for both sides but hands it to the unit for output 0 only. The inputs take it
// when setElementCount() or setDefaultProperty() runs next.
void AudioNodeEx::setAsbd(const AudioStreamFormat &f) {
    asbd = inAsbd = outAsbd = f;
    setProperty(kPropertyStreamFormat, kScopeOutput, 0, &f, sizeof f);
}

// A count above kMaxBuses is cut, so 6 becomes 4, because the link and callback arrays have that
// many entries. The unit gets the new count before the loop, which then sets a format and callback
// on each of those inputs. iBusCount also limits what getInputNode() reports.
void AudioNodeEx::setElementCount(std::uint32_t n) {
    if (n > kMaxBuses) n = kMaxBuses;
    setProperty(kPropertyElementCount, kScopeInput, 0, &n, sizeof n);
    RenderCallbackStruct cb{&AudioNodeEx::defaultRenderCallback, this};
    for (std::uint32_t i = 0; i < n; ++i) {
        setProperty(kPropertyStreamFormat, kScopeInput, i, &inAsbd, sizeof inAsbd);
        setProperty(kPropertySetRenderCallback, kScopeInput, i, &cb, sizeof cb);
    }
    iBusCount = n;
}

void AudioNodeEx::setRender(std::uint32_t bus, RenderCallbackStruct callback) {
    if (bus < kMaxBuses) callback_[bus] = callback;
}

// One target object serves all inputs: a later call with another object redirects the buses set
// before as well, while each bus keeps its own selector. A bus with a selector does not reach its
// plain callback.
void AudioNodeEx::setRender(std::uint32_t bus, std::shared_ptr<RenderTarget> sobj, RenderSelector selector) {
    if (bus >= kMaxBuses) return;
    selObj_ = std::move(sobj);
    selector_[bus] = selector;
}

// Links both ways, because a pull follows inputNodes upstream and then looks for this node in the
// upstream node's outputNodes. Unless useRender is set, the two units are also joined directly by
// a connection property.
void AudioNodeEx::connectBy(std::uint32_t inputBus, AudioNodeEx *u, std::uint32_t o, bool useRender) {
    if (!u || inputBus >= kMaxBuses || o >= kMaxBuses) return;
    u->outputNodes[o] = this;
    inputNodes[inputBus] = u;
    if (!useRender && unit_ && u->unit_) {
        AudioUnitConnection c{u->unit_.get(), o, inputBus};
        setProperty(kPropertyMakeConnection, kScopeInput, inputBus, &c, sizeof c);
    }
}

void AudioNodeEx::connectWith(std::uint32_t outputBus, AudioNodeEx *downstream, std::uint32_t inputBus, bool useRender) {
    if (downstream) downstream->connectBy(inputBus, this, outputBus, useRender);
}

// Sets one side of a link and leaves the units alone. The partner's outputNodes entry has to be
// set too, or defaultRenderCallback() finds no output index and does not render the partner.
void AudioNodeEx::setInputNode(AudioNodeEx *node, std::uint32_t bus) {
    if (bus < kMaxBuses) inputNodes[bus] = node;
}
void AudioNodeEx::setOutputNode(AudioNodeEx *node, std::uint32_t bus) {
    if (bus < kMaxBuses) outputNodes[bus] = node;
}
bool AudioNodeEx::hasInputNode(std::uint32_t bus) const { return getInputNode(bus) != nullptr; }
// A link stored at or beyond iBusCount stays hidden: with the initial count of 1, a node on bus 1
// is reported only after setElementCount(2).
AudioNodeEx *AudioNodeEx::getInputNode(std::uint32_t bus) const {
    return bus < iBusCount && bus < kMaxBuses ? inputNodes[bus] : nullptr;
}
// Searches all kMaxBuses entries, not just the first iBusCount. Asked for null, it gives the first
// free input.
int AudioNodeEx::findInputNodeIndex(const AudioNodeEx *node) const {
    for (int i = 0; i < kMaxBuses; ++i)
        if (inputNodes[i] == node) return i;
    return -1;
}
int AudioNodeEx::findOutputNodeIndex(const AudioNodeEx *node) const {
    for (int i = 0; i < kMaxBuses; ++i)
        if (outputNodes[i] == node) return i;
    return -1;
}

// Moves the status away from kCreated, which fixIOS7_66628() takes as the sign that a rebuilt unit
// has to be initialized too.
void AudioNodeEx::ready() {
    if (unit_) {
        int err = unit_->initialize();
        if (err) engine::engineErrorLog("AudioNodeEx ready: AudioUnitInitialize", err);
    }
    setStatus(kReady);
}

void AudioNodeEx::unready() {
    if (unit_) unit_->uninitialize();
}

void AudioNodeEx::start() {
    if (type == 0 || type == 3) {
        int err = AudioSession::shared().setCategory(type == 0 ? AudioSession::kCategoryPlayback
                                                               : AudioSession::kCategoryPlayAndRecord);
        if (err) engine::engineLog("AudioNodeEx start: AudioSessionSetProperty error");
        err = unit_ ? unit_->start() : kAudioUnitUninitialized;
        if (err) engine::engineLog("AudioNodeEx start: AudioOutputUnitStart error, errno %ld", long(err));
    } else if (type == 6) {
        // A thread left from an earlier run must be joined before thread_ is assigned again, since
        // assigning over a joinable std::thread terminates the program.
        if (thread_.joinable()) {
            setStatus(kStopRequested);
            thread_.join();
        }
        // Status and flag are set before the thread exists, and the branch returns without the
        // common setStatus() below. Set later, they could overwrite the kStopped and the finished
        // flag that a very short run has already stored.
        setStatus(kRunning);
        threadFinished_ = false;
        thread_ = std::thread([this] { renderSilenceThread(); });
        return;
    } else {
        engine::engineLog("this unit cannot started, skip");
    }
    setStatus(kRunning);
}

void AudioNodeEx::stop() {
    engine::engineLog("stop Node %s", description().c_str());
    if (type == 0 || type == 3) {
        if (unit_) unit_->stop();
    } else if (type == 6) {
        // When the loop has ended by itself, done() has set kStopped and there is no loop left to
        // stop. The thread object is then joined by the next start() or by the destructor.
        if (status() != kStopped) {
            setStatus(kStopRequested);
            if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
                auto lastLog = std::chrono::steady_clock::now();
                while (!threadFinished_.load()) {
                    if (std::chrono::steady_clock::now() - lastLog >= std::chrono::milliseconds(500)) {
                        engine::engineLog("waiting for  %s thread", description().c_str());
                        lastLog = std::chrono::steady_clock::now();
                    }
                    // Asked again in each round, because the loop looks for kStopRequested and
                    // another setStatus() may have replaced it meanwhile.
                    setStatus(kStopRequested);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                thread_.join();
            }
        }
    }
    setStatus(kStopped);
}

// Does not wait for a thread, so the silence loop can call it from its own thread when it ends.
void AudioNodeEx::done() {
    engine::engineLog("AudioNodeEx done");
    if (status() != kStopRequested && (type == 0 || type == 3) && unit_) unit_->stop();
    setStatus(kStopped);
}

// Stands in for a device clock: pulls output 0 of the unit as fast as the renders return and moves
// the sample time on by one pass each time. It ends on a stop request or on the first nonzero
// render result.
void AudioNodeEx::renderSilenceThread() {
    const std::uint32_t frames = framesPerSecond > 0 ? std::uint32_t(framesPerSecond) : 4096;
    RenderParam param(frames, outAsbd);
    AudioTimeStamp &ts = param.ownTimeStamp();
    engine::engineLog("Entering Silence Render Run Loop");
    while (status() != kStopRequested && unit_) {
        *param.actionFlags = 0;
        // Sizes are restored before each pass because a render may shrink dataByteSize, and a
        // short pass would then limit the following ones. A pass of 4096 frames at 4 bytes sets
        // 16384 bytes per buffer.
        for (std::uint32_t c = 0; c < param.data->numberBuffers; ++c)
            param.data->buffers[c].dataByteSize = frames * (outAsbd.bytesPerFrame ? outAsbd.bytesPerFrame : 4);
        int err = unit_->render(param.actionFlags, &ts, 0, frames, param.data);
        if (err) {
            // -96 is the loop's normal end (the source is done), not an error.
            if (err != media::kAudioRenderDone) engine::engineErrorLog("Render", err);
            break;
        }
        ts.sampleTime += frames;
    }
    // The finished flag comes last: stop() waits for it and then joins, so the thread must not
    // touch the node after setting it.
    done();
    engine::engineLog("renderSilence bye");
    threadFinished_ = true;
}

// Read by the downstream node's defaultRenderCallback(), which then skips rendering this node but
// still runs its own selector or callback.
void AudioNodeEx::disableOutput(std::uint32_t bus) {
    if (bus < kMaxBuses) outputDisabled_[bus] = true;
}
void AudioNodeEx::enableOutput(std::uint32_t bus) {
    if (bus < kMaxBuses) outputDisabled_[bus] = false;
}

// The flag serves pulls through defaultRenderCallback(), which walks past a bypassed node to that
// node's input 0.
void AudioNodeEx::setBypassEnabled(bool bypass) {
    bypassEnabled_ = bypass;
    if (type == 2 && unit_) {
        // Inside the equaliser chain links are unit connections, which pull the unit itself:
        // the unit passes its input through while bypassed.
        std::uint32_t v = bypass ? 1 : 0;
        unit_->setProperty(kPropertyBypassEffect, kScopeGlobal, 0, &v, sizeof v);
    }
}

void AudioNodeEx::setInputVolume(std::uint32_t bus, float volume) {
    if (type == 1) {
        engine::engineLog("%s setInputVolume bus:%lu volume:%f", description().c_str(), (unsigned long)bus, volume);
        setParameter(MixerUnit::kVolume, kScopeInput, bus, volume);
    } else if (type == 3) {
        setParameter(RemoteIOUnit::kVolume, kScopeInput, bus, volume);
    } else if (type == 0) {
        if (bus != 0) {
            engine::engineLog("busNum == 0");
            return;
        }
        setParameter(RemoteIOUnit::kVolume, kScopeInput, bus, volume);
    }
}

// Bus counts only for type 1. Type 2 maps the value to its global gain, types 0 and 3 to the
// volume of input 0, and the remaining types ignore the call.
void AudioNodeEx::setOutputVolume(std::uint32_t bus, float volume) {
    if (type == 1) setParameter(MixerUnit::kVolume, kScopeOutput, bus, volume);
    else if (type == 2) setParameter(EqualizerUnit::kGlobalGain, kScopeGlobal, 0, volume);
    else if (type == 0 || type == 3) setParameter(RemoteIOUnit::kVolume, kScopeInput, 0, volume);
}

// A result of 0 stands for a node that is no equalizer as well as for a failed query.
std::uint32_t AudioNodeEx::maxNumberOfBands() const {
    std::uint32_t n = 0, size = sizeof n;
    if (type != 2 || getProperty(kPropertyMaxNumberOfBands, kScopeGlobal, 0, &n, &size)) return 0;
    return n;
}

std::uint32_t AudioNodeEx::numBands() const {
    std::uint32_t n = 0, size = sizeof n;
    if (type != 2 || getProperty(kPropertyNumberOfBands, kScopeGlobal, 0, &n, &size)) return 0;
    return n;
}

void AudioNodeEx::setNumBands(std::uint32_t n) {
    if (type == 2) setProperty(kPropertyNumberOfBands, kScopeGlobal, 0, &n, sizeof n);
}

const float *AudioNodeEx::bands() { return kBands; }

// Parameter ids are a base plus the band index, so band 3 has its frequency at kFrequency + 3.
// Each band is switched on by clearing its bypass; the gains are left as they are.
void AudioNodeEx::setBands() {
    if (type != 2) return;
    for (std::uint32_t i = 0; i < 10; ++i) {
        setParameter(EqualizerUnit::kFrequency + i, kScopeGlobal, 0, kBands[i]);
        setParameter(EqualizerUnit::kBypassBand + i, kScopeGlobal, 0, 0.0f);
        setParameter(EqualizerUnit::kBandwidth + i, kScopeGlobal, 0, 1.0f);
    }
}

float AudioNodeEx::gainForBandAtPosition(std::uint32_t band) const {
    float v = 0;
    if (type == 2) getParameter(EqualizerUnit::kGain + band, kScopeGlobal, 0, &v);
    return v;
}

// The band is added to the parameter base unchecked, so callers keep it in range, as
// AudioProcess::setEQParam() does with 0 to 9.
void AudioNodeEx::setGain(float gain, std::uint32_t band) {
    if (type == 2) setParameter(EqualizerUnit::kGain + band, kScopeGlobal, 0, gain);
}

void AudioNodeEx::fixIOS7_66628() {
    // Read before stop(), which sets kStopped and would make a node that was never initialized
    // look ready.
    bool wasReady = status() != kCreated;
    stop();
    if (type == 0 || type == 3) {
        if (unit_) unit_->uninitialize();
        unit_ = std::make_unique<RemoteIOUnit>();
        setDefaultProperty();
        if (wasReady) ready();
    } else {
        setDefaultProperty();
    }
}

int AudioNodeEx::defaultRenderCallback(void *ref, std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp,
                                       std::uint32_t bus, std::uint32_t frames, AudioBufferList *data) {
    auto *node = static_cast<AudioNodeEx *>(ref);
    if (bus >= kMaxBuses) return kAudioNoErr;
    if (AudioNodeEx *u = node->inputNodes[bus]) {
        // The output index is looked up on the direct neighbour before the bypass walk, since that
        // node is the one listing this node among its outputs. The same index then selects the bus
        // of whichever node the walk ends at.
        int e = u->findOutputNodeIndex(node);
        while (u && u->bypassEnabled_.load(std::memory_order_relaxed)) u = u->inputNodes[0];
        if (u && u->unit_ && e >= 0 && !u->outputDisabled_[e].load(std::memory_order_relaxed))
            u->unit_->render(actionFlags, timeStamp, std::uint32_t(e), frames, data);
    }
    // The selector's text is the result: "ERROR" gives -19, "DONE" gives -96, which ends a silence
    // loop quietly, and other text or null counts as success. The plain callback below is used
    // only when there is no selector to ask.
    const auto selector = node->selector_[bus];
    if (node->selObj_ && selector) {
        RenderParam param(actionFlags, timeStamp, bus, frames, data);
        const char *answer = (node->selObj_.get()->*selector)(&param);
        if (answer && std::strcmp(answer, "ERROR") == 0) return -19;
        if (answer && std::strcmp(answer, "DONE") == 0) return -96;
        return kAudioNoErr;
    }
    if (node->callback_[bus].proc)
        return node->callback_[bus].proc(node->callback_[bus].ref, actionFlags, timeStamp, bus, frames, data);
    return kAudioNoErr;
}
