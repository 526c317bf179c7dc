// RTMP messages as Variant maps: a "header" map (channel, timestamp, length, type, stream id) and
// one body key per kind ("invoke", "notify", "usrCtrl", ...). BaseRTMPProtocol writes and reads them.
#pragma once

#include "Variant.h"

#include <cstdint>
#include <string>

// These strings are the contract between the code that builds a message and the code that reads
// it. Use the macros on both sides: a mistyped literal is simply a different key and the compiler
// cannot notice.
#define RM_HEADER "header"
#define RM_HEADER_CHANNELID "channelId"
#define RM_HEADER_TIMESTAMP "timestamp"
#define RM_HEADER_MESSAGELENGTH "messageLength"
#define RM_HEADER_MESSAGETYPE "messageType"
#define RM_HEADER_STREAMID "streamId"
#define RM_HEADER_ISABSOLUTE "isAbsolute"

// Message type ids as RTMP defines them on the wire, so the numbers cannot be changed. They decide
// which body key a message carries.
#define RM_HEADER_MESSAGETYPE_CHUNKSIZE 1
#define RM_HEADER_MESSAGETYPE_ABORTMESSAGE 2
#define RM_HEADER_MESSAGETYPE_ACK 3
#define RM_HEADER_MESSAGETYPE_USRCTRL 4
#define RM_HEADER_MESSAGETYPE_WINACKSIZE 5
#define RM_HEADER_MESSAGETYPE_PEERBW 6
#define RM_HEADER_MESSAGETYPE_AUDIODATA 8
#define RM_HEADER_MESSAGETYPE_VIDEODATA 9
// Types 15, 16 and 17 are the AMF3 counterparts of 18 (notify), 19 (shared object) and 20
// (invoke).
#define RM_HEADER_MESSAGETYPE_FLEXSTREAMSEND 15
#define RM_HEADER_MESSAGETYPE_FLEXSHAREDOBJECT 16
#define RM_HEADER_MESSAGETYPE_FLEX 17
#define RM_HEADER_MESSAGETYPE_NOTIFY 18
#define RM_HEADER_MESSAGETYPE_SHAREDOBJECT 19
#define RM_HEADER_MESSAGETYPE_INVOKE 20
#define RM_HEADER_MESSAGETYPE_AGGREGATE 22

// Body keys and the fields below them. Some field strings repeat, such as "parameters" under both
// invoke and notify or "type" under both usrCtrl and peerBW; the enclosing body key tells them
// apart.
#define RM_INVOKE "invoke"
#define RM_INVOKE_FUNCTION "functionName"
#define RM_INVOKE_ID "id"
#define RM_INVOKE_PARAMS "parameters"
#define RM_NOTIFY "notify"
#define RM_NOTIFY_PARAMS "parameters"
#define RM_USRCTRL "usrCtrl"
#define RM_USRCTRL_TYPE "type"
#define RM_USRCTRL_STREAMID "streamId"
#define RM_USRCTRL_TIMESTAMP "timestamp"
#define RM_USRCTRL_BUFFLEN "bufferLength"
// The chunk size, ack and window size builders store a bare number under their key, with no map of
// fields in between.
#define RM_CHUNKSIZE "chunkSize"
#define RM_ACK "ack"
#define RM_WINACKSIZE "windowAckSize"
#define RM_PEERBW "peerBW"
#define RM_PEERBW_VALUE "value"
#define RM_PEERBW_TYPE "type"
#define RM_ABORTMESSAGE "abort"

// User control event ids from RTMP, stored in the "type" field of the usrCtrl body and not to be
// confused with the header's message type.
#define RM_USRCTRL_TYPE_STREAM_BEGIN 0
#define RM_USRCTRL_TYPE_STREAM_EOF 1
#define RM_USRCTRL_TYPE_STREAM_DRY 2
#define RM_USRCTRL_TYPE_STREAM_SET_BUFFER_LENGTH 3
#define RM_USRCTRL_TYPE_STREAM_IS_RECORDED 4
#define RM_USRCTRL_TYPE_PING_REQUEST 6
#define RM_USRCTRL_TYPE_PING_RESPONSE 7

// Accessors of a message's fields.
#define M_HEADER(m) ((m)[RM_HEADER])
// The subscripts bind tighter than the cast, so the cast converts the final field and not m.
// Accessors without a cast give the Variant itself.
#define M_MESSAGETYPE(m) ((uint32_t)(m)[RM_HEADER][RM_HEADER_MESSAGETYPE])
#define M_STREAMID(m) ((uint32_t)(m)[RM_HEADER][RM_HEADER_STREAMID])
#define M_CHANNELID(m) ((uint32_t)(m)[RM_HEADER][RM_HEADER_CHANNELID])
#define M_INVOKE_FUNCTION(m) ((m)[RM_INVOKE][RM_INVOKE_FUNCTION])
#define M_INVOKE_ID(m) ((m)[RM_INVOKE][RM_INVOKE_ID])
#define M_INVOKE_PARAMS(m) ((m)[RM_INVOKE][RM_INVOKE_PARAMS])
// Index 0 is the command object or null, so the first real argument is at 1: for a publish
// command, 1 is the stream name and 2 the mode.
#define M_INVOKE_PARAM(m, i) ((m)[RM_INVOKE][RM_INVOKE_PARAMS][(uint32_t)(i)])
#define M_NOTIFY_PARAMS(m) ((m)[RM_NOTIFY][RM_NOTIFY_PARAMS])
// Index 0 is the handler name; its arguments start at 1.
#define M_NOTIFY_PARAM(m, i) ((m)[RM_NOTIFY][RM_NOTIFY_PARAMS][(uint32_t)(i)])
#define M_USRCTRL(m) ((m)[RM_USRCTRL])

// Stateless: each method is static and returns a new message for the caller to send or adjust.
class RTMPMessageFactory {
public:
    static Variant GetHeader(uint32_t channelId, uint32_t streamId, uint32_t timestamp, uint32_t type, bool isAbsolute);
    // A command: the function name, the transaction id, then the parameters (the first one is
    // the command object, null for stream commands).
    static Variant GetInvoke(uint32_t channelId, uint32_t streamId, double timestamp, bool isAbsolute,
                             double requestId, const std::string &functionName, const Variant &parameters);
    // An array in parameters is spread out after the handler name, not nested as one element.
    static Variant GetNotify(uint32_t channelId, uint32_t streamId, double timestamp, bool isAbsolute,
                             const std::string &handlerName, const Variant &parameters);
    // The command object holds, in this order, app, tcUrl, swfUrl, pageUrl, flashVer, fpad,
    // audioCodecs, videoCodecs, videoFunction, capabilities, objectEncoding; empty URLs go as null.
    static Variant GetInvokeConnect(const std::string &appName, const std::string &tcUrl, double audioCodecs,
                                    double capabilities, const std::string &flashVer, bool fPad,
                                    const std::string &pageUrl, const std::string &swfUrl, double videoCodecs,
                                    double videoFunction, double objectEncoding);
    static Variant GetInvokeCreateStream();
    static Variant GetInvokeReleaseStream(const std::string &streamName);
    static Variant GetInvokeFCPublish(const std::string &streamName);
    // The id goes into the header, so it has to be that of a stream already created; the same
    // holds for play and closeStream.
    static Variant GetInvokePublish(uint32_t streamId, const std::string &streamName, const std::string &mode);
    static Variant GetInvokeFCSubscribe(const std::string &streamName);
    static Variant GetInvokePlay(uint32_t streamId, const std::string &streamName, double start, double length);
    static Variant GetInvokeCloseStream(uint32_t streamId);
    static Variant GetInvokeDeleteStream(uint32_t streamId);
    static Variant GetWindowAckSize(uint32_t value);
    static Variant GetChunkSize(uint32_t chunkSize);
    static Variant GetAck(uint32_t amount);
    // The timestamp is the one carried by the ping request being answered.
    static Variant GetUsrCtrlPingResponse(uint32_t timestamp);
    static Variant GetUsrCtrlSetBufferLength(uint32_t streamId, uint32_t milliseconds);
};
