/*
 * Runs one publish or play session from the connection to its end. The handler reports RTMP
 * progress through StreamCreated, PublishStarted, PlayStarted and PlayEnded, while the main loop
 * calls Tick, which sends due file tags or checks the recording time. Both modes end in Finish,
 * and Fail is Finish with a reason. The plain pointers to the protocol, publisher and recorder are
 * cleared when the protocol unregisters.
 */
#include "ToolApplication.h"

#include "BaseOutNetRTMPStream.h"
#include "BaseRTMPProtocol.h"
#include "FlvFileStream.h"
#include "InFileRTMPStream.h"
#include "InNetRTMPStream.h"
#include "Logger.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "ToolHandler.h"

#include <algorithm>

namespace {
// Above this much unsent output a --fast publisher waits for the socket: well below the
// connection's own bound, so nothing of the file is dropped.
constexpr uint32_t kMaxQueuedBytes = 512 * 1024;
constexpr double kMaxQueuedSeconds = 1;
}

ToolApplication::ToolApplication(const Variant &configuration, Options options)
    : BaseClientApplication(configuration), _options(std::move(options)) {}

ToolApplication::~ToolApplication() {
    // This runs before the members are destroyed, so the handler is still alive while it is taken
    // out of the registration.
    UnRegisterAppProtocolHandler(PT_OUTBOUND_RTMP);
}

bool ToolApplication::Initialize() {
    if (!BaseClientApplication::Initialize())
        return false;
    // The input is opened before any connection is made, so an unusable file ends the run without
    // contacting the server.
    if (_options.mode == Mode::Publish && !_reader.Open(_options.file, _error))
        return false;
    _handler = std::make_unique<ToolHandler>(_configuration, this);
    RegisterAppProtocolHandler(PT_OUTBOUND_RTMP, _handler.get());
    return true;
}

void ToolApplication::Fail(const std::string &reason) {
    // The first reason wins: a later failure, or one that comes after a successful finish, does
    // not change the result.
    if (_error.empty() && !_finished)
        _error = reason;
    Finish();
}

void ToolApplication::Finish() {
    // The close comes first because buffered data may fail to reach the disk only then, and that
    // must still turn success into an error.
    if (_recorder && !_recorder->Close() && _error.empty())
        _error = "cannot write " + _options.file;
    // A recording without a single audio or video tag is no recording.
    if (_options.mode == Mode::Play && _mediaTags == 0 && _error.empty())
        _error = _started ? "no audio or video received before the stream ended" : "the stream did not start";
    _finished = true;
    if (_protocol)
        _protocol->EnqueueForDelete();
}

void ToolApplication::RegisterProtocol(BaseProtocol *protocol) {
    BaseClientApplication::RegisterProtocol(protocol);
    _protocol = dynamic_cast<BaseRTMPProtocol *>(protocol);
}

void ToolApplication::UnRegisterProtocol(BaseProtocol *protocol) {
    BaseClientApplication::UnRegisterProtocol(protocol);
    // Another protocol's removal must not end this session.
    if (protocol != _protocol)
        return;
    std::string reason = protocol->GetLastError();
    _protocol = nullptr;
    _publisher = nullptr;
    _recorder = nullptr;
    // When the session itself asked for the deletion, _finished is already set and the outcome
    // stands.
    if (!_finished) {
        // A recording that got media and then lost its server ends like a stream that stopped.
        if (_options.mode == Mode::Play && _started && reason.empty())
            Finish();
        else
            Fail(reason.empty() ? "connection closed" : reason);
    }
}

void ToolApplication::OutboundConnectionFailed(const Variant &parameters, const std::string &reason) { Fail(reason); }

void ToolApplication::StreamCreated(BaseRTMPProtocol *protocol, uint32_t streamId) { _streamId = streamId; }

void ToolApplication::PublishStarted(BaseRTMPProtocol *protocol, uint32_t streamId) {
    // A repeated start status is ignored, so the stream and its clock are set up once.
    if (_publisher)
        return;
    _publisher = protocol->CreateONS(streamId, _options.streamName, ST_IN_FILE_RTMP);
    if (!_publisher)
        return Fail("cannot create the publishing stream");
    auto *source = new InFileRTMPStream(protocol, _options.file);
    protocol->RegisterLocalStream(source);
    auto *caps = source->GetCapabilities();
    // The codec configuration goes into the source before Link, so the publisher is joined to a
    // source whose codecs are already described.
    if (!_reader.AudioConfig().empty())
        caps->InitAudioAAC(_reader.AudioConfig().data(), uint32_t(_reader.AudioConfig().size()));
    if (!_reader.VideoConfig().empty() &&
        !caps->InitVideoAVCConfig(_reader.VideoConfig().data(), uint32_t(_reader.VideoConfig().size())))
        return Fail("invalid H.264 configuration in " + _options.file);
    _publisher->Link(source);
    // The clock starts once the server has accepted the publish, so time spent connecting does not
    // make the first tags overdue.
    _start = std::chrono::steady_clock::now();
    _started = true;
}

void ToolApplication::PlayStarted(BaseRTMPProtocol *protocol, uint32_t streamId, uint32_t channelId) {
    if (_recorder)
        return;
    InNetRTMPStream *in = protocol->CreateINS(channelId, streamId, _options.streamName);
    if (!in)
        return Fail("cannot create the playing stream");
    auto *recorder = new FlvFileStream(protocol, _options.streamName);
    protocol->RegisterLocalStream(recorder);
    if (!recorder->Open(_options.file))
        return Fail("cannot write " + _options.file);
    in->Link(recorder);
    recorder->SetMediaTagWritten([this] { MediaTagWritten(); });
    _recorder = recorder;
    _start = std::chrono::steady_clock::now();
    _started = true;
    std::printf("playing\n");
    std::fflush(stdout);
}

void ToolApplication::MediaTagWritten() {
    // The message is printed for the first tag alone; the count goes on, since Finish, PlayEnded
    // and Tick use it to tell a real recording from an empty one.
    if (++_mediaTags > 1)
        return;
    std::printf("receiving\n");
    std::fflush(stdout);
}

void ToolApplication::PlayEnded() {
    if (_mediaTags == 0)
        return Fail("the stream ended with no audio or video");
    Finish();
}

void ToolApplication::CommandRefused(const std::string &command, const std::string &why) {
    Fail(command + " refused: " + why);
}

void ToolApplication::MetaData(const Variant &parameters, double timestamp) {
    if (_recorder)
        _recorder->WriteData(parameters, timestamp);
}

void ToolApplication::FeedPublisher() {
    if (!_publisher || !_protocol)
        return;
    std::string error;
    for (;;) {
        // Either limit stops the loop, in bytes or in seconds of queued media. The tag in hand
        // stays in _tag and is tried again on a later Tick.
        if (_protocol->GetQueuedBytes() > kMaxQueuedBytes || _protocol->GetQueuedMediaSeconds() > kMaxQueuedSeconds)
            return;
        // One tag is read ahead and kept until it has been sent, so returning early because of the
        // queue or the clock loses nothing.
        if (!_haveTag) {
            if (!_reader.Next(_tag, error)) {
                if (!error.empty())
                    return Fail(error);
                _endOfFile = true;
                break;
            }
            _haveTag = true;
        }
        if (!_options.fast) {
            // Milliseconds become microseconds to keep fractions: a dts of 33.4 is due 33400
            // microseconds after the start.
            auto due = _start + std::chrono::microseconds(int64_t(_tag.dts * 1000));
            if (std::chrono::steady_clock::now() < due)
                return;
        }
        if (!_publisher->FeedData(_tag.body.data(), uint32_t(_tag.body.size()), 0, uint32_t(_tag.body.size()),
                                  _tag.pts, _tag.dts, _tag.isAudio))
            return Fail("cannot send media");
        _haveTag = false;
    }
    // _closing makes sure closeStream is sent once, although later Ticks reach the end of the file
    // again.
    if (_endOfFile && !_closing) {
        _closing = true;
        Variant close = RTMPMessageFactory::GetInvokeCloseStream(_streamId);
        close[RM_INVOKE][RM_INVOKE_ID] = 0.0;
        _protocol->SendMessage(close);
    }
}

void ToolApplication::Tick() {
    if (_finished)
        return;
    if (_options.mode == Mode::Publish) {
        FeedPublisher();
        // Done once everything, the closing command included, has left for the server.
        if (_closing && _protocol && _protocol->GetOutputBuffer()->GetAvailableBytesCount() == 0)
            Finish();
    } else if (_started && _options.seconds > 0 &&
               std::chrono::steady_clock::now() - _start >= std::chrono::duration<double>(_options.seconds)) {
        // Running out of time without media is a failure; with at least one tag it is the normal
        // end of a timed recording.
        if (_mediaTags == 0) {
            char text[80];
            std::snprintf(text, sizeof text, "no audio or video received in %g s", _options.seconds);
            return Fail(text);
        }
        Finish();
    }
}

int32_t ToolApplication::NextWaitMs() const {
    if (_finished)
        return 0;
    if (_options.mode == Mode::Publish && _publisher && _haveTag && !_options.fast) {
        // The wait is cut to between 0 and 20 ms: a tag due in 300 ms gives 20, an overdue one 0.
        // Fractions are dropped, and FeedPublisher checks the due time again after an early
        // wake-up.
        auto due = _start + std::chrono::microseconds(int64_t(_tag.dts * 1000));
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        return int32_t(std::clamp<int64_t>(wait.count(), 0, 20));
    }
    // With no tag in hand the next Tick has reading to do, so the loop should not sleep.
    if (_options.mode == Mode::Publish && _publisher && !_haveTag)
        return 0;
    return 20;
}
