#include "AudioGraphEx.h"

#include "AudioNodeEx.h"
#include "EngineLog.h"

#include <sstream>
#include <vector>

using media::RenderCallbackStruct;

AudioGraphEx::~AudioGraphEx() {
    // Threads and devices first, then the nodes (downstream ones hold raw links upstream).
    for (auto &n : nodes_)
        if (n.second->type == 6 || n.second->type == 0 || n.second->type == 3) n.second->stop();
    nodes_.clear();
}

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
    mixer->setElementCount(inputs);
    return mixer;
}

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
    for (auto &n : nodes_) n.second->ready();
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMic(const Format &asbd) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    g->makeRoot(3, asbd);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMic(const Format &asbd, Callback callback) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    g->makeRoot(3, asbd)->setRender(0, callback);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSpeaker(const Format &asbd) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    g->makeRoot(0, asbd);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSpeaker(const Format &asbd, Callback callback) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    g->makeRoot(0, asbd)->setRender(0, callback);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSilence(const Format &asbd, Callback callback, int fps) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(6, asbd);
    root->setRender(0, callback);
    root->framesPerSecond = fps;
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                            RenderSelector selector) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    g->makeRoot(6, asbd)->setRender(0, std::move(sobj), selector);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSpeaker(const Format &asbd, Callback i0, Callback i1) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(0, asbd);
    AudioNodeEx *mixer = g->makeMixer(2);
    mixer->setRender(0, i0);
    mixer->setRender(1, i1);
    root->connectBy(0, mixer, 0);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSpeaker(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                                 RenderSelector s0, RenderSelector s1) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(0, asbd);
    AudioNodeEx *mixer = g->makeMixer(2);
    mixer->setRender(0, sobj, s0);
    mixer->setRender(1, sobj, s1);
    root->connectBy(0, mixer, 0);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSilence(const Format &asbd, Callback i0, Callback i1,
                                                                 Callback saver, int fps) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(6, asbd);
    root->setRender(0, saver);
    root->framesPerSecond = fps;
    AudioNodeEx *mixer = g->makeMixer(2);
    mixer->setRender(0, i0);
    mixer->setRender(1, i1);
    root->connectBy(0, mixer, 0, true);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                                 RenderSelector s0, RenderSelector s1,
                                                                 RenderSelector saver) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(6, asbd);
    root->setRender(0, sobj, saver);
    AudioNodeEx *mixer = g->makeMixer(2);
    mixer->setRender(0, sobj, s0);
    mixer->setRender(1, sobj, s1);
    // Pulled through the root's default callback so that the saver runs after the mix.
    root->connectBy(0, mixer, 0, true);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMixerEQSilence(const Format &asbd, Callback i0, Callback i1,
                                                                   Callback saver, int fps) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(6, asbd);
    root->setRender(0, saver);
    root->framesPerSecond = fps;
    AudioNodeEx *mixer = g->makeMixer(2);
    mixer->setRender(0, i0);
    mixer->setRender(1, i1);
    root->connectBy(0, g->makeEQChain(mixer), 0, true);
    g->readyAll();
    return g;
}

namespace {
void micMixer(AudioGraphEx *, AudioNodeEx *root, AudioNodeEx *mixer, const RenderCallbackStruct *callbacks, int n) {
    for (int i = 0; i < n; ++i) mixer->setRender(std::uint32_t(i), callbacks[i]);
    // The captured audio (the mic's output bus 1) reaches mixer input 1 through its default
    // callback, before that input's own callback.
    mixer->connectBy(1, root, 1, true);
}
}  // namespace

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(3, asbd);
    AudioNodeEx *mixer = g->makeMixer(2);
    RenderCallbackStruct cbs[2] = {i0, i1};
    micMixer(g.get(), root, mixer, cbs, 2);
    root->connectBy(0, mixer, 0);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(3, asbd);
    AudioNodeEx *mixer = g->makeMixer(2);
    RenderCallbackStruct cbs[2] = {i0, i1};
    micMixer(g.get(), root, mixer, cbs, 2);
    root->connectBy(0, g->makeEQChain(mixer), 0, true);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                    Callback i2) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(3, asbd);
    AudioNodeEx *mixer = g->makeMixer(3);
    RenderCallbackStruct cbs[3] = {i0, i1, i2};
    micMixer(g.get(), root, mixer, cbs, 3);
    root->connectBy(0, mixer, 0);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                      Callback i2) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(3, asbd);
    AudioNodeEx *mixer = g->makeMixer(3);
    RenderCallbackStruct cbs[3] = {i0, i1, i2};
    micMixer(g.get(), root, mixer, cbs, 3);
    root->connectBy(0, g->makeEQChain(mixer), 0, true);
    g->readyAll();
    return g;
}

std::unique_ptr<AudioGraphEx> AudioGraphEx::initWithMicMixerSpeakerSaver(const Format &asbd, Callback i0, Callback i1,
                                                                         Callback saver) {
    std::unique_ptr<AudioGraphEx> g(new AudioGraphEx);
    AudioNodeEx *root = g->makeRoot(3, asbd);
    root->setRender(0, saver);
    AudioNodeEx *mixer = g->makeMixer(2);
    RenderCallbackStruct cbs[2] = {i0, i1};
    micMixer(g.get(), root, mixer, cbs, 2);
    root->connectBy(0, mixer, 0, true);
    g->readyAll();
    return g;
}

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
        if (!end || *end || bus < 0 || std::uint32_t(bus) >= node->iBusCount) return nullptr;
        node = node->getInputNode(std::uint32_t(bus));
    }
    return node;
}

namespace {
// Splits "a/b/3" into "a/b" and 3; false when the last component is not a number.
bool splitBus(const std::string &path, std::string *nodePath, std::uint32_t *bus) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    char *end = nullptr;
    long b = std::strtol(path.c_str() + slash + 1, &end, 10);
    if (!end || *end || b < 0) return false;
    *nodePath = path.substr(0, slash);
    *bus = std::uint32_t(b);
    return true;
}
}  // namespace

void AudioGraphEx::setInputVolume(const std::string &path, float volume) {
    std::string nodePath;
    std::uint32_t bus = 0;
    AudioNodeEx *node = splitBus(path, &nodePath, &bus) ? findNodeByPath(nodePath) : nullptr;
    if (!node) {
        engine::engineLog("setInputVolume:findNodeByPath %s fail", path.c_str());
        return;
    }
    node->setInputVolume(bus, volume);
}

void AudioGraphEx::setInputVolumeById(const std::string &id, std::uint32_t bus, float volume) {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("setInputVolume:findNodeByPath %s fail", id.c_str());
        return;
    }
    node->setInputVolume(bus, volume);
}

void AudioGraphEx::setOutputVolume(const std::string &path, float volume) {
    AudioNodeEx *node = findNodeByPath(path);
    if (!node) {
        engine::engineLog("setOutputVolume:findNodeByPath %s fail", path.c_str());
        return;
    }
    if (node->oBusCount != 1) {
        engine::engineLog("node.oBusCount == 1");
        return;
    }
    node->setOutputVolume(0, volume);
}

void AudioGraphEx::setOutputVolumeById(const std::string &id, float volume) {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("setOutputVolume:findNodeByPath %s fail", id.c_str());
        return;
    }
    if (node->oBusCount != 1) {
        engine::engineLog("node.oBusCount == 1");
        return;
    }
    node->setOutputVolume(0, volume);
}

float AudioGraphEx::getInputVolume(const std::string &path) const {
    std::string nodePath;
    std::uint32_t bus = 0;
    AudioNodeEx *node = splitBus(path, &nodePath, &bus) ? findNodeByPath(nodePath) : nullptr;
    if (!node) {
        engine::engineLog("getInputVolume:findNodeByPath %s fail", path.c_str());
        return 0;
    }
    return node->getInputVolume(bus);
}

float AudioGraphEx::getInputVolumeById(const std::string &id, std::uint32_t bus) const {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("getInputVolume:findNodeByPath %s fail", id.c_str());
        return 0;
    }
    return node->getInputVolume(bus);
}

float AudioGraphEx::getOutputVolume(const std::string &path) const {
    AudioNodeEx *node = findNodeByPath(path);
    if (!node) {
        engine::engineLog("getInputVolume:findNodeByPath %s fail", path.c_str());
        return 0;
    }
    return node->getOutputVolume(0);
}

float AudioGraphEx::getOutputVolumeById(const std::string &id) const {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("getInputVolume:findNodeByPath %s fail", id.c_str());
        return 0;
    }
    return node->getOutputVolume(0);
}

void AudioGraphEx::setRenderSafelyByPath(const std::string &path, std::uint32_t bus, Callback callback) {
    AudioNodeEx *node = findNodeByPath(path);
    if (!node) {
        engine::engineLog("setRenderSafelyByPath:findNodeByPath %s fail", path.c_str());
        return;
    }
    node->unready();
    node->setRender(bus, callback);
    node->ready();
}

void AudioGraphEx::setRenderSafelyById(const std::string &id, std::uint32_t bus, Callback callback) {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("setRenderSafelyByPath:findNodeByPath %s fail", id.c_str());
        return;
    }
    node->unready();
    node->setRender(bus, callback);
    node->ready();
}

void AudioGraphEx::setParameterByPath(const std::string &path, std::uint32_t inID, std::uint32_t inScope,
                                      std::uint32_t inElement, float inValue, std::uint32_t) {
    AudioNodeEx *node = findNodeByPath(path);
    if (!node) {
        engine::engineLog("setParameterByPath:findNodeByPath %s fail", path.c_str());
        return;
    }
    node->setParameter(inID, inScope, inElement, inValue);
}

void AudioGraphEx::setParameterById(const std::string &id, std::uint32_t inID, std::uint32_t inScope,
                                    std::uint32_t inElement, float inValue, std::uint32_t) {
    AudioNodeEx *node = findNodeById(id);
    if (!node) {
        engine::engineLog("setParameterByPath:findNodeByPath %s fail", id.c_str());
        return;
    }
    node->setParameter(inID, inScope, inElement, inValue);
}
