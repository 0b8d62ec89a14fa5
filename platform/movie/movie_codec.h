// FFmpeg decoders for the movie streams: the codec is chosen from the
// format record's tag through libavformat's RIFF tables and set up from
// the record as the AVI demuxer would. Only platform/movie/ includes
// FFmpeg headers.
#pragma once

#include "platform/movie/movie_format.h"

extern "C" {
struct AVCodecContext;
struct AVPacket;
}

namespace plat {

// Null (with a line on stderr) when no decoder knows the stream or it does
// not open. Free with movie_codec_close.
AVCodecContext* movie_codec_open_video(const VideoFormat& format);
AVCodecContext* movie_codec_open_audio(const AudioFormat& format);
void movie_codec_close(AVCodecContext** context);

// A packet of n bytes (with the decoder's padding), or null.
AVPacket* movie_packet_new(uint32_t bytes);
// Attaches a colour table (blue, green, red, 0 entries) as the packet's
// palette side data, as the demuxer does for the first packet.
bool movie_packet_set_palette(AVPacket* packet, const std::vector<uint32_t>& table);

// Keeps FFmpeg's own messages to real failures.
void movie_codec_quiet();

}  // namespace plat
