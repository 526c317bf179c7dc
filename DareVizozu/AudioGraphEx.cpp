/*
 * Builds small audio graphs and gives access to their nodes by id or path. The static initWith
 * functions only choose arguments for build, which creates the root, the optional mixer and
 * equaliser chain, links them from the pulling side and makes them ready last. The graph owns its
 * nodes in a map, while root_ and the pointers handed out are plain links valid as long as the
 * graph lives. Setters and getters first resolve a node, log a failed lookup and then act on it.
 */
#include "AudioGraphEx.h"

#include "AudioNodeEx.h"
#include "EngineLog.h"

#include <sstream>
#include <vector>

AudioGraphEx::~AudioGraphEx() {
    // Threads and devices first, then the nodes (downstream ones hold raw links upstream).
    for (auto &n : nodes_)
        if (n.second->type == 6 || n.second->type == 0 || n.second->type == 3) n.second->stop();
    nodes_.clear();
}

// The map takes ownership and the raw pointer stays valid while the entry does. Adding an id a
// second time would destroy the earlier node and leave links to it dangling, so each build uses an
// id once.
AudioNodeEx *AudioGraphEx::add(const std::string &id, std::unique_ptr<AudioNodeEx> node) {
    AudioNodeEx *raw = node.get();
    nodes_[id] = std::move(node);
    return raw;
}

AudioNodeEx *AudioGraphEx::makeRoot(int type, const Format &asbd) {
    root_ = add("root", std::make_unique<AudioNodeEx>(type, "root"));
    root_->setAsbd(asbd);
    return root_;
}

AudioNodeEx *AudioGraphEx::makeMixer(std::uint32_t inputs) {
    AudioNodeEx *mixer = add("mixer", std::make_unique<AudioNodeEx>(1, "mixer"));
    // The input count is set before build attaches a source to each bus.
    mixer->setElementCount(inputs);
    return mixer;
}

// Each connectBy is called on the node that pulls, naming the one it pulls from. The chain is
// therefore built from the mixer outwards, and the returned convert0 is the end the root connects
// to.
AudioNodeEx *AudioGraphEx::makeEQChain(AudioNodeEx *mixer) {
    AudioNodeEx *c1 = add("convert1", std::make_unique<AudioNodeEx>(4, "convert1"));
    AudioNodeEx *eq = add("eq", std::make_unique<AudioNodeEx>(2, "eq"));
    AudioNodeEx *c0 = add("convert0", std::make_unique<AudioNodeEx>(5, "convert0"));
    c1->connectBy(0, mixer, 0);
    eq->connectBy(0, c1, 0);
    c0->connectBy(0, eq, 0);
    return c0;
}

void AudioGraphEx::readyAll() {
    // The map goes in id order (convert0, convert1, eq, mixer, root), not along the chain, so
    // every connection and callback has to be in place before this runs.
    for (auto &n : nodes_) n.second->ready();
}

// A target takes precedence over a callback. An empty source leaves the bus untouched, which is
// how a root without a callback of its own is expressed.
void AudioGraphEx::Source::applyTo(AudioNodeEx *node, std::uint32_t bus) const {
    if (target) node->setRender(bus, target, selector);
    else if (callback.proc) node->setRender(bus, callback);
}

// Every initWith variant ends here. For a mic root with three inputs and eq true, the order is:
// root, mixer with three buses, capture into mixer input 1, equaliser chain, root connected to
// convert0, then ready. With no inputs there is no mixer, and eq has no effect.
std::unique_ptr<AudioGraphEx> AudioGraphEx::build(const Format &asbd, int rootType, const Source &root, int fps,
                                                  std::initializer_list<Source> inputs, bool eq) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *r = g->makeRoot(rootType, asbd);
    root.applyTo(r, 0);
    // Zero means no rate was given, and the node keeps the value it already has.
    if (fps) r->framesPerSecond = fps;
    if (inputs.size() > 0) {
        AudioNodeEx *mixer = g->makeMixer(std::uint32_t(inputs.size()));
        std::uint32_t bus = 0;
        // List order decides the bus: i0 feeds bus 0, i1 bus 1 and i2 bus 2.
        for (const Source &s : inputs) s.applyTo(mixer, bus++);
        // The captured audio (the mic's output bus 1) reaches mixer input 1 through its default
        // callback, before that input's own callback.
        if (rootType == kRootMic) mixer->connectBy(1, r, 1, true);
        // A root with a callback of its own (a saver) or the equaliser chain pulls the mix
        // through the root's default callback, so the saver runs after the mix.
        r->connectBy(0, eq ? g->makeEQChain(mixer) : mixer, 0, eq || root.given());
    }
    g->readyAll();
    return g;
}

// The empty source leaves the root without a callback; a caller can still attach one later through
// setRenderSafelyById with "root".
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMic(const Format &asbd) { return build(asbd, kRootMic, {}, 0, {}, false); }

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMic(const Format &asbd, Callback callback) {
    return build(asbd, kRootMic, callback, 0, {}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSpeaker(const Format &asbd) {
    return build(asbd, kRootSpeaker, {}, 0, {}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSpeaker(const Format &asbd, Callback callback) {
    return build(asbd, kRootSpeaker, callback, 0, {}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSilence(const Format &asbd, Callback callback, int fps) {
    return build(asbd, kRootSilence, callback, fps, {}, false);
}

// The target form takes no rate, so 0 is passed and the root keeps its own.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                            RenderSelector selector) {
    return build(asbd, kRootSilence, {sobj, selector}, 0, {}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSpeaker(const Format &asbd, Callback i0, Callback i1) {
    return build(asbd, kRootSpeaker, {}, 0, {i0, i1}, false);
}

// One target serves both mixer buses, told apart only by the selector, and is shared between the
// two sources.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSpeaker(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                                 RenderSelector s0, RenderSelector s1) {
    return build(asbd, kRootSpeaker, {}, 0, {{sobj, s0}, {sobj, s1}}, false);
}

// The saver belongs to the root, not to a mixer bus. Since it makes root.given() true, the mix is
// pulled first and the saver is called with it.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSilence(const Format &asbd, Callback i0, Callback i1,
                                                                 Callback saver, int fps) {
    return build(asbd, kRootSilence, saver, fps, {i0, i1}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                                 RenderSelector s0, RenderSelector s1,
                                                                 RenderSelector saver) {
    return build(asbd, kRootSilence, {sobj, saver}, 0, {{sobj, s0}, {sobj, s1}}, false);
}

// Same wiring as initWithMixerSilence, but the saver gets the mix after it has passed through the
// equaliser chain.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerEQSilence(const Format &asbd, Callback i0, Callback i1,
                                                                   Callback saver, int fps) {
    return build(asbd, kRootSilence, saver, fps, {i0, i1}, true);
}

// Bus 1 is shared by the captured audio and i1, in that order, so i1 is the callback that meets
// the microphone's sound. i0 has bus 0 to itself.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1) {
    return build(asbd, kRootMic, {}, 0, {i0, i1}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1) {
    return build(asbd, kRootMic, {}, 0, {i0, i1}, true);
}

// The third input does not move the capture: it still joins bus 1 with i1, and i2 gets bus 2
// alone.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                    Callback i2) {
    return build(asbd, kRootMic, {}, 0, {i0, i1, i2}, false);
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                      Callback i2) {
    return build(asbd, kRootMic, {}, 0, {i0, i1, i2}, true);
}

// The root is both the capture source and the end of the chain here, so its callback sees the
// finished mix, not the bare microphone input.
std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeakerSaver(const Format &asbd, Callback i0, Callback i1,
                                                                         Callback saver) {
    return build(asbd, kRootMic, saver, 0, {i0, i1}, false);
}

// Only the root is started; the mixer and equaliser nodes work when the root pulls through them.
void AudioGraphEx::start() {
    if (root_) root_->start();
}

void AudioGraphEx::stop() {
    if (root_) root_->stop();
}

AudioNodeEx *AudioGraphEx::findNodeById(const std::string &id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// Walks upstream from the first component, which may be any node's id and not just "root". In a
// graph with an equaliser, "root/0" is convert0 and "root/0/0" is eq. Empty components are
// skipped, so "/root//0" equals "root/0". A bus that is not a plain number, is negative or reaches
// iBusCount gives null, as does a bus with no node behind it.
AudioNodeEx *AudioGraphEx::findNodeByPath(const std::string &path) const {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return nullptr;
    AudioNodeEx *node = findNodeById(parts[0]);
    for (std::size_t i = 1; node && i < parts.size(); ++i) {
        char *end = nullptr;
        long bus = std::strtol(parts[i].c_str(), &end, 10);
        // The range check comes before getInputNode, so that call only receives buses the node
        // has.
        if (!end || *end || bus < 0 || std::uint32_t(bus) >= node->iBusCount) return nullptr;
        node = node->getInputNode(std::uint32_t(bus));
    }
    return node;
}

namespace {
// Splits "a/b/3" into "a/b" and 3; false when the last component is not a number.
bool splitBus(const std::string &path, std::string *nodePath, std::uint32_t *bus) {
    auto slash = path.rfind('/');
    // A path without a slash names a node but no bus, so it is refused.
    if (slash == std::string::npos) return false;
    char *end = nullptr;
    long b = std::strtol(path.c_str() + slash + 1, &end, 10);
    if (!end || *end || b < 0) return false;
    *nodePath = path.substr(0, slash);
    *bus = std::uint32_t(b);
    return true;
}
}  // namespace

AudioNodeEx *AudioGraphEx::findLogged(const std::string &key, bool byPath, const char *what) const {
    AudioNodeEx *node = byPath ? findNodeByPath(key) : findNodeById(key);
    if (!node) engine::engineLog("%s:findNodeByPath %s fail", what, key.c_str());
    return node;
}

// For "root/0/1" the node is the one at "root/0" and *bus becomes 1. The bus is not compared with
// the node's bus count here. Callers may use *bus only when a node is returned, since a failed
// split leaves it unset.
AudioNodeEx *AudioGraphEx::findBusLogged(const std::string &path, std::uint32_t *bus, const char *what) const {
    std::string nodePath;
    AudioNodeEx *node = splitBus(path, &nodePath, bus) ? findNodeByPath(nodePath) : nullptr;
    if (!node) engine::engineLog("%s:findNodeByPath %s fail", what, path.c_str());
    return node;
}

void AudioGraphEx::setInputVolume(const std::string &path, float volume) {
    std::uint32_t bus = 0;
    if (AudioNodeEx *node = findBusLogged(path, &bus, "setInputVolume")) node->setInputVolume(bus, volume);
}

void AudioGraphEx::setInputVolumeById(const std::string &id, std::uint32_t bus, float volume) {
    if (AudioNodeEx *node = findLogged(id, false, "setInputVolume")) node->setInputVolume(bus, volume);
}

namespace {
// A null node is passed over quietly because findLogged has already reported it. The caller gives
// no output bus, so only a node with exactly one output is accepted; otherwise the expected
// condition is logged and nothing changes.
void setSingleOutputVolume(AudioNodeEx *node, float volume) {
    if (!node) return;
    if (node->oBusCount != 1) {
        engine::engineLog("node.oBusCount == 1");
        return;
    }
    node->setOutputVolume(0, volume);
}

// The callback is swapped between unready and ready. The node ends up ready in any case, even if
// it was not before the call.
void setRenderSafely(AudioNodeEx *node, std::uint32_t bus, media::RenderCallbackStruct callback) {
    if (!node) return;
    node->unready();
    node->setRender(bus, callback);
    node->ready();
}
}  // namespace

// The whole path names the node here. "root/0" means the node feeding the root's input 0, whereas
// setInputVolume reads the same path as input 0 of the root itself.
void AudioGraphEx::setOutputVolume(const std::string &path, float volume) {
    setSingleOutputVolume(findLogged(path, true, "setOutputVolume"), volume);
}

void AudioGraphEx::setOutputVolumeById(const std::string &id, float volume) {
    setSingleOutputVolume(findLogged(id, false, "setOutputVolume"), volume);
}

// A failed lookup answers 0, which a caller cannot tell from a volume really set to 0; the log
// shows the difference.
float AudioGraphEx::getInputVolume(const std::string &path) const {
    std::uint32_t bus = 0;
    AudioNodeEx *node = findBusLogged(path, &bus, "getInputVolume");
    return node ? node->getInputVolume(bus) : 0;
}

float AudioGraphEx::getInputVolumeById(const std::string &id, std::uint32_t bus) const {
    AudioNodeEx *node = findLogged(id, false, "getInputVolume");
    return node ? node->getInputVolume(bus) : 0;
}

// Reads output bus 0 whatever the number of outputs, without the single-output test the setter
// makes.
float AudioGraphEx::getOutputVolume(const std::string &path) const {
    AudioNodeEx *node = findLogged(path, true, "getInputVolume");
    return node ? node->getOutputVolume(0) : 0;
}

float AudioGraphEx::getOutputVolumeById(const std::string &id) const {
    AudioNodeEx *node = findLogged(id, false, "getInputVolume");
    return node ? node->getOutputVolume(0) : 0;
}

void AudioGraphEx::setRenderSafelyByPath(const std::string &path, std::uint32_t bus, Callback callback) {
    setRenderSafely(findLogged(path, true, "setRenderSafelyByPath"), bus, callback);
}

void AudioGraphEx::setRenderSafelyById(const std::string &id, std::uint32_t bus, Callback callback) {
    setRenderSafely(findLogged(id, false, "setRenderSafelyByPath"), bus, callback);
}

// The path ends at the node, with no bus at its end; the bus goes in inElement. A single component
// such as "eq" finds the same node as setParameterById does. An unknown node is logged and the
// value is dropped.
void AudioGraphEx::setParameterByPath(const std::string &path, std::uint32_t inID, std::uint32_t inScope,
                                      std::uint32_t inElement, float inValue, std::uint32_t) {
    if (AudioNodeEx *node = findLogged(path, true, "setParameterByPath"))
        node->setParameter(inID, inScope, inElement, inValue);
}

void AudioGraphEx::setParameterById(const std::string &id, std::uint32_t inID, std::uint32_t inScope,
                                    std::uint32_t inElement, float inValue, std::uint32_t) {
    if (AudioNodeEx *node = findLogged(id, false, "setParameterByPath"))
        node->setParameter(inID, inScope, inElement, inValue);
}
