#pragma once
// The fixed chains of nodes the players need: a microphone, speaker or thread-driven root,
// optionally a two- or three-input mixer ("mixer") feeding it, optionally through "convert1"
// (8.24 -> float), "eq" and "convert0" (float -> 8.24). Every node is made ready. The stream
// format given is applied to the root only; the other nodes keep their own 44100 Hz formats.
// Nodes are found by id ("root" is the root) or by a path: the root's id followed by
// input-bus numbers ("root/0/1").

#include "AudioTypes.h"
#include "RenderParam.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

class AudioNodeEx;

class AudioGraphEx {
public:
    using Callback = media::RenderCallbackStruct;
    using Format = media::AudioStreamFormat;

    ~AudioGraphEx();

    static std::unique_ptr<AudioGraphEx> initWithMic(const Format &asbd);
    static std::unique_ptr<AudioGraphEx> initWithMic(const Format &asbd, Callback callback);
    static std::unique_ptr<AudioGraphEx> initWithSpeaker(const Format &asbd);
    static std::unique_ptr<AudioGraphEx> initWithSpeaker(const Format &asbd, Callback callback);
    static std::unique_ptr<AudioGraphEx> initWithSilence(const Format &asbd, Callback callback, int fps);
    static std::unique_ptr<AudioGraphEx> initWithSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                         RenderSelector selector);
    static std::unique_ptr<AudioGraphEx> initWithMixerSpeaker(const Format &asbd, Callback i0, Callback i1);
    static std::unique_ptr<AudioGraphEx> initWithMixerSpeaker(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                              RenderSelector selector0, RenderSelector selector1);
    static std::unique_ptr<AudioGraphEx> initWithMixerSilence(const Format &asbd, Callback i0, Callback i1,
                                                              Callback saver, int fps);
    static std::unique_ptr<AudioGraphEx> initWithMixerSilence(const Format &asbd, std::shared_ptr<RenderTarget> sobj,
                                                              RenderSelector selector0, RenderSelector selector1,
                                                              RenderSelector selectorSaver);
    static std::unique_ptr<AudioGraphEx> initWithMixerEQSilence(const Format &asbd, Callback i0, Callback i1,
                                                                Callback saver, int fps);
    static std::unique_ptr<AudioGraphEx> initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1);
    static std::unique_ptr<AudioGraphEx> initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1);
    static std::unique_ptr<AudioGraphEx> initWithMicMixerSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                 Callback i2);
    static std::unique_ptr<AudioGraphEx> initWithMicMixerEQSpeaker(const Format &asbd, Callback i0, Callback i1,
                                                                   Callback i2);
    // initWithMicMixerSpeaker:i0Callback:i1Callback:saver: (the root's callback is the saver).
    static std::unique_ptr<AudioGraphEx> initWithMicMixerSpeakerSaver(const Format &asbd, Callback i0, Callback i1,
                                                                      Callback saver);

    void start();
    void stop();

    AudioNodeEx *rootNode() const { return root_; }
    AudioNodeEx *findNodeById(const std::string &id) const;
    AudioNodeEx *findNodeByPath(const std::string &path) const;

    void setInputVolume(const std::string &path, float volume);   // the last component is the bus
    void setInputVolumeById(const std::string &id, std::uint32_t bus, float volume);
    void setOutputVolume(const std::string &path, float volume);
    void setOutputVolumeById(const std::string &id, float volume);
    float getInputVolume(const std::string &path) const;
    float getInputVolumeById(const std::string &id, std::uint32_t bus) const;
    float getOutputVolume(const std::string &path) const;
    float getOutputVolumeById(const std::string &id) const;

    // Replace a bus's callback with the node uninitialised, then make it ready again.
    void setRenderSafelyByPath(const std::string &path, std::uint32_t bus, Callback callback);
    void setRenderSafelyById(const std::string &id, std::uint32_t bus, Callback callback);

    void setParameterByPath(const std::string &path, std::uint32_t inID, std::uint32_t inScope, std::uint32_t inElement,
                            float inValue, std::uint32_t inBufferOffsetInFrames);
    void setParameterById(const std::string &id, std::uint32_t inID, std::uint32_t inScope, std::uint32_t inElement,
                          float inValue, std::uint32_t inBufferOffsetInFrames);

    void connectNode(AudioNodeEx *, std::uint32_t, AudioNodeEx *, std::uint32_t) {}   // does nothing

private:
    enum RootType { kRootSpeaker = 0, kRootMic = 3, kRootSilence = 6 };
    // What feeds a bus: a render callback, a target's selector, or nothing.
    struct Source {
        Source() = default;
        Source(Callback c) : callback(c) {}
        Source(std::shared_ptr<RenderTarget> t, RenderSelector s) : target(std::move(t)), selector(s) {}
        bool given() const { return target || callback.proc; }
        void applyTo(AudioNodeEx *node, std::uint32_t bus) const;
        Callback callback{};
        std::shared_ptr<RenderTarget> target;
        RenderSelector selector{};
    };
    // Every chain: the root of `rootType` fed by `root`, optionally a mixer of the inputs
    // (the microphone's capture joins input 1 of a mic root) and the equaliser chain after it.
    static std::unique_ptr<AudioGraphEx> build(const Format &asbd, int rootType, const Source &root, int fps,
                                               std::initializer_list<Source> inputs, bool eq);
    AudioGraphEx() = default;
    // Finds a node by path or id, logging "<what>:findNodeByPath <key> fail" when there is none.
    AudioNodeEx *findLogged(const std::string &key, bool byPath, const char *what) const;
    // The same for a path whose last component is a bus number.
    AudioNodeEx *findBusLogged(const std::string &path, std::uint32_t *bus, const char *what) const;
    AudioNodeEx *add(const std::string &id, std::unique_ptr<AudioNodeEx> node);
    AudioNodeEx *makeRoot(int type, const Format &asbd);
    AudioNodeEx *makeMixer(std::uint32_t inputs);
    // mixer -> convert1 -> eq -> convert0; answers convert0.
    AudioNodeEx *makeEQChain(AudioNodeEx *mixer);
    void readyAll();

    std::map<std::string, std::unique_ptr<AudioNodeEx>> nodes_;
    AudioNodeEx *root_ = nullptr;
};
