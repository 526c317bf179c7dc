// rtmp-tool's one session: publishes a file or records a stream over one connection, driven by
// the select loop in main. It ends with Finished() true and Error() empty on success.
#pragma once

#include "BaseClientApplication.h"
#include "MediaFileReader.h"

#include <chrono>
#include <memory>
#include <string>

class BaseOutNetRTMPStream;
class BaseRTMPProtocol;
class FlvFileStream;
class ToolHandler;

class ToolApplication : public BaseClientApplication {
public:
    enum class Mode { Publish, Play };
    struct Options {
        Mode mode = Mode::Publish;
        std::string file;      // publish: input; play: output FLV
        std::string streamName;
        bool fast = false;
        double seconds = 0;    // play: stop after this long (0: until the stream ends)
    };

    ToolApplication(const Variant &configuration, Options options);
    ~ToolApplication() override;
    bool Initialize() override;

    // One pass of the session's own work (feeding media, deadlines); call after every Pulse.
    void Tick();
    bool Finished() const { return _finished; }
    const std::string &Error() const { return _error; }
    // How long the loop may wait before the next Tick is due, in milliseconds.
    int32_t NextWaitMs() const;

    // From the handler.
    void Fail(const std::string &reason);
    void StreamCreated(BaseRTMPProtocol *protocol, uint32_t streamId);
    void PublishStarted(BaseRTMPProtocol *protocol, uint32_t streamId);
    void PlayStarted(BaseRTMPProtocol *protocol, uint32_t streamId, uint32_t channelId);
    void PlayEnded();
    // A publish or play the server answered with "_error".
    void CommandRefused(const std::string &command, const std::string &why);
    void MetaData(const Variant &parameters, double timestamp);
    const Options &GetOptions() const { return _options; }

    void RegisterProtocol(BaseProtocol *protocol) override;
    void UnRegisterProtocol(BaseProtocol *protocol) override;
    void OutboundConnectionFailed(const Variant &parameters, const std::string &reason) override;

private:
    void Finish();
    void FeedPublisher();
    void MediaTagWritten();

    Options _options;
    std::unique_ptr<ToolHandler> _handler;
    BaseRTMPProtocol *_protocol = nullptr;
    MediaFileReader _reader;
    bool _haveTag = false, _endOfFile = false;
    MediaTag _tag;
    BaseOutNetRTMPStream *_publisher = nullptr;
    FlvFileStream *_recorder = nullptr;
    uint32_t _mediaTags = 0; // written into the recording
    uint32_t _streamId = 0;
    std::chrono::steady_clock::time_point _start;
    bool _started = false;
    bool _finished = false;
    bool _closing = false;
    std::string _error;
};
