/*
 * Demuxes a media file with libavformat. Open picks the first usable AAC and H.264 streams and
 * keeps their codec configuration; Next then returns one packet per call as an FLV tag body with
 * times in milliseconds. Next uses the context without a check, so Open must have succeeded first.
 */
#include "MediaFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

MediaFileReader::~MediaFileReader() {
    if (_ctx)
        avformat_close_input(&_ctx);
}

bool MediaFileReader::Open(const std::string &path, std::string &error) {
    if (avformat_open_input(&_ctx, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + path;
        return false;
    }
    if (avformat_find_stream_info(_ctx, nullptr) < 0) {
        error = "cannot read the streams of " + path;
        return false;
    }
    for (unsigned i = 0; i < _ctx->nb_streams; ++i) {
        const AVCodecParameters *par = _ctx->streams[i]->codecpar;
        // A stream without configuration bytes is passed over, since a decoder could not be set up
        // from it; a later stream of the same codec can still be chosen.
        if (par->codec_id == AV_CODEC_ID_AAC && _audio < 0 && par->extradata_size >= 2) {
            _audio = int(i);
            _audioConfig.assign(par->extradata, par->extradata + par->extradata_size);
        } else if (par->codec_id == AV_CODEC_ID_H264 && _video < 0 && par->extradata_size >= 7 &&
                   par->extradata[0] == 1) {
            // The low two bits hold the NAL length size minus one, so 3 means 4 bytes. Next copies
            // packets unchanged, so this size reaches the receiver as it is.
            if ((par->extradata[4] & 3) != 3) {
                error = "H.264 with NAL lengths other than 4 bytes is not supported";
                return false;
            }
            _video = int(i);
            _videoConfig.assign(par->extradata, par->extradata + par->extradata_size);
        }
    }
    if (_audio < 0 && _video < 0) {
        error = path + " has no AAC or H.264 stream";
        return false;
    }
    return true;
}

bool MediaFileReader::Next(MediaTag &tag, std::string &error) {
    AVPacket *pkt = av_packet_alloc();
    for (;;) {
        int r = av_read_frame(_ctx, pkt);
        if (r == AVERROR_EOF) {
            av_packet_free(&pkt);
            return false;
        }
        if (r < 0) {
            error = "cannot read the file";
            av_packet_free(&pkt);
            return false;
        }
        if (pkt->stream_index != _audio && pkt->stream_index != _video) {
            av_packet_unref(pkt);
            continue;
        }
        AVRational tb = _ctx->streams[pkt->stream_index]->time_base;
        // Either time stands in for the other when it is missing. With a time base of 1/90000, a
        // dts of 180000 becomes 2000 ms.
        int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : dts;
        double dtsMs = dts == AV_NOPTS_VALUE ? 0 : double(dts) * av_q2d(tb) * 1000.0;
        double ptsMs = pts == AV_NOPTS_VALUE ? dtsMs : double(pts) * av_q2d(tb) * 1000.0;
        // Both streams share the first returned packet's dts as zero, which keeps audio and video
        // in step; times before it are clamped to 0.
        if (_start < 0)
            _start = dtsMs;
        tag.dts = std::max(0.0, dtsMs - _start);
        tag.pts = std::max(0.0, ptsMs - _start);
        tag.isAudio = pkt->stream_index == _audio;
        tag.body.clear();
        if (tag.isAudio) {
            tag.body = {0xAF, 0x01};
        } else {
            // The 24-bit composition offset is rounded to whole milliseconds: pts 80 and dts 40
            // give the bytes 0, 0, 40.
            int32_t cts = int32_t(std::max(0.0, ptsMs - dtsMs) + 0.5);
            tag.body = {uint8_t((pkt->flags & AV_PKT_FLAG_KEY) ? 0x17 : 0x27), 0x01, uint8_t(cts >> 16),
                        uint8_t(cts >> 8), uint8_t(cts)};
        }
        tag.body.insert(tag.body.end(), pkt->data, pkt->data + pkt->size);
        av_packet_free(&pkt);
        return true;
    }
}
