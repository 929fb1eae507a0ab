#include "LibAV.h"

#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <string>

namespace vellora {

namespace {

/// The soname of the major version whose headers the application was built with, so the
/// structures it reads have the layout it expects.
void* openLibrary(const char* name, int majorVersion)
{
    const std::string soname = std::string("lib") + name + ".so." + std::to_string(majorVersion);
    return ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Function> bool resolve(void* library, const char* symbol, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, symbol));
    return function != nullptr;
}

std::optional<LibAV> loadLibAV()
{
    void* format = openLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR);
    void* codec = openLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR);
    void* util = openLibrary("avutil", LIBAVUTIL_VERSION_MAJOR);
    LibAV lib{};
    const bool complete = format && codec && util && resolve(format, "avformat_alloc_context", lib.allocContext)
        && resolve(format, "avformat_open_input", lib.openInput)
        && resolve(format, "avformat_find_stream_info", lib.findStreamInfo)
        && resolve(format, "avformat_close_input", lib.closeInput) && resolve(util, "av_dict_get", lib.dictGet)
        && resolve(util, "av_strerror", lib.strerror) && resolve(util, "av_log_set_level", lib.logSetLevel)
        && resolve(format, "av_find_best_stream", lib.findBestStream) && resolve(format, "av_read_frame", lib.readFrame)
        && resolve(codec, "avcodec_alloc_context3", lib.allocCodecContext)
        && resolve(codec, "avcodec_parameters_to_context", lib.parametersToContext)
        && resolve(codec, "avcodec_open2", lib.openCodec) && resolve(codec, "avcodec_send_packet", lib.sendPacket)
        && resolve(codec, "avcodec_receive_frame", lib.receiveFrame)
        && resolve(codec, "avcodec_free_context", lib.freeCodecContext)
        && resolve(codec, "av_packet_alloc", lib.packetAlloc) && resolve(codec, "av_packet_unref", lib.packetUnref)
        && resolve(codec, "av_packet_free", lib.packetFree) && resolve(util, "av_frame_alloc", lib.frameAlloc)
        && resolve(util, "av_frame_free", lib.frameFree);
    if (!complete)
        return std::nullopt;
    // The library's messages would otherwise go to the terminal; the application stays quiet.
    lib.logSetLevel(AV_LOG_QUIET);
    return lib;
}

} // namespace

const LibAV* LibAV::load()
{
    // Loaded once and kept for the life of the process.
    static const std::optional<LibAV> lib = loadLibAV();
    return lib ? &*lib : nullptr;
}

} // namespace vellora
