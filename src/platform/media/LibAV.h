#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace vellora {

/// The few FFmpeg functions the media fallback and the judging of audio use, loaded on first use. FFmpeg pulls in over
/// a hundred libraries, whose loading would otherwise be paid by every start of the application
/// although the fallback reads only files the fast reader cannot.
struct LibAV {
    decltype(&avformat_alloc_context) allocContext;
    decltype(&avformat_open_input) openInput;
    decltype(&avformat_find_stream_info) findStreamInfo;
    decltype(&avformat_close_input) closeInput;
    decltype(&av_dict_get) dictGet;
    decltype(&av_strerror) strerror;
    decltype(&av_log_set_level) logSetLevel;
    // Decoding.
    decltype(&av_find_best_stream) findBestStream;
    decltype(&av_read_frame) readFrame;
    decltype(&avcodec_alloc_context3) allocCodecContext;
    decltype(&avcodec_parameters_to_context) parametersToContext;
    decltype(&avcodec_open2) openCodec;
    decltype(&avcodec_send_packet) sendPacket;
    decltype(&avcodec_receive_frame) receiveFrame;
    decltype(&avcodec_free_context) freeCodecContext;
    decltype(&av_packet_alloc) packetAlloc;
    decltype(&av_packet_unref) packetUnref;
    decltype(&av_packet_free) packetFree;
    decltype(&av_frame_alloc) frameAlloc;
    decltype(&av_frame_free) frameFree;

    /// The loaded functions, with the library's log silenced; null when FFmpeg's libraries of
    /// the version the application was built with are not installed.
    static const LibAV* load();
};

} // namespace vellora
