#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace vellora {

/// The few FFmpeg functions the media fallback uses, loaded on first use. FFmpeg pulls in over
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

    /// The loaded functions, with the library's log silenced; null when FFmpeg's libraries of
    /// the version the application was built with are not installed.
    static const LibAV* load();
};

} // namespace vellora
