#include "FfmpegAudioFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <utility>
#include <vector>

namespace
{
constexpr int blockFrames = 1 << 16;
constexpr int ioBufferBytes = 1 << 16;
constexpr int askEvery = 8; // packets
constexpr int mostPacketsBeforeAFrame = 256; // of every stream: a few seconds of a video file

const char* const notAudio = "not an audio file or unsupported format";

// The libraries' messages would go to standard error, which varnel-render keeps for its own
// one-line reports. Set once; the level is all the libraries keep of it.
void silenceTheLibraries()
{
    static const bool once = [] { av_log_set_level (AV_LOG_QUIET); return true; }();
    juce::ignoreUnused (once);
}

int readFrom (void* opaque, uint8_t* buffer, int size)
{
    const int got = static_cast<juce::InputStream*> (opaque)->read (buffer, size);
    return got > 0 ? got : AVERROR_EOF;
}

int64_t seekIn (void* opaque, int64_t offset, int whence)
{
    auto& stream = *static_cast<juce::InputStream*> (opaque);
    const juce::int64 length = stream.getTotalLength();
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return length >= 0 ? length : AVERROR (ENOSYS);
        case SEEK_SET: break;
        case SEEK_CUR: offset += stream.getPosition(); break;
        case SEEK_END:
            if (length < 0)
                return AVERROR (ENOSYS);
            offset += length;
            break;
        default: return AVERROR (EINVAL);
    }
    return offset >= 0 && stream.setPosition (offset) ? offset : AVERROR (EIO);
}

bool isDefault (const AVStream& stream)
{
    return (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
}
} // namespace

struct FfmpegAudioReader::Decoder
{
    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* converter = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool primed = false; // `frame` holds the stream's first frame, decoded while opening it
    AVChannelLayout layout {};                  // of the output: the first frame's
    int rate = 0;                               // of the output: the first frame's
    int convertedFormat = -1, convertedRate = 0; // what the converter was set up for
    AVChannelLayout convertedLayout {};
    juce::AudioBuffer<float> converted;
    int convertedFrames = 0;

    ~Decoder()
    {
        swr_free (&converter);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&codec);
        avformat_close_input (&container);
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
        av_channel_layout_uninit (&layout);
        av_channel_layout_uninit (&convertedLayout);
    }

    // Opens the container read from `stream` and the decoder of its audio; the problem is left
    // empty when both are open.
    juce::String open (juce::InputStream& stream)
    {
        silenceTheLibraries();
        auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
        io = buffer != nullptr ? avio_alloc_context (buffer, ioBufferBytes, 0, &stream, readFrom, nullptr, seekIn) : nullptr;
        if (io == nullptr)
        {
            av_free (buffer);
            return "out of memory";
        }
        container = avformat_alloc_context();
        if (container == nullptr)
            return "out of memory";
        container->pb = io;
        container->flags |= AVFMT_FLAG_CUSTOM_IO; // ours to free, whether or not the opening gets that far
        // A file whose kind its first bytes tell, but which cannot be opened as that kind, is
        // damaged or cut short (an MP4 cut before its index), not a file of another kind.
        const AVInputFormat* kind = nullptr;
        if (av_probe_input_buffer2 (io, &kind, nullptr, nullptr, 0, 0) < 0 || kind == nullptr)
            return notAudio;
        const juce::String damaged = juce::String ("the file is cut short or damaged: it cannot be read as ") + kind->long_name;
        if (avformat_open_input (&container, nullptr, kind, nullptr) < 0)
            return damaged;
        if (avformat_find_stream_info (container, nullptr) < 0)
            return damaged;

        const AVStream* chosen = nullptr;
        for (unsigned i = 0; i < container->nb_streams; ++i)
        {
            const AVStream* candidate = container->streams[i];
            if (candidate->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            if (chosen == nullptr || (isDefault (*candidate) && ! isDefault (*chosen)))
                chosen = candidate;
        }
        if (chosen == nullptr)
            return "contains no audio stream";
        streamIndex = chosen->index;

        const AVCodec* decoder = avcodec_find_decoder (chosen->codecpar->codec_id);
        if (decoder == nullptr)
            return juce::String ("no decoder for its audio (") + avcodec_get_name (chosen->codecpar->codec_id) + ")";
        codec = avcodec_alloc_context3 (decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (codec == nullptr || packet == nullptr || frame == nullptr)
            return "out of memory";
        if (avcodec_parameters_to_context (codec, chosen->codecpar) < 0)
            return damaged;
        codec->pkt_timebase = chosen->time_base;
        // One thread: the loader's background thread is the place for this work.
        codec->thread_count = 1;
        if (avcodec_open2 (codec, decoder, nullptr) < 0)
            return juce::String ("its audio cannot be decoded (") + decoder->name + ")";

        // The output keeps the format of the stream's first frame, whatever frames of another
        // come later. Not the context's: finding the stream's information decoded ahead, and left
        // it with the format of the last frame decoded then, in a short first part (two MP3s
        // joined) the second part's.
        decodeFirstFrame();
        const int firstRate = primed ? frame->sample_rate : codec->sample_rate;
        const AVChannelLayout& firstLayout = primed ? frame->ch_layout : codec->ch_layout;
        // Nothing of the audio's format was found (an ADTS stream cut inside its first frame).
        if (firstRate <= 0 || firstLayout.nb_channels <= 0)
            return "the file is cut short or damaged: the format of its audio cannot be read";
        rate = firstRate;
        if (firstLayout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy (&layout, &firstLayout);
        else
            av_channel_layout_default (&layout, firstLayout.nb_channels);
        return {};
    }

    // Reads on until the decoder gives a frame, which stays in `frame` for decodeAll. Within the
    // first packets only: a stream that never decodes is not read to its end before a reader
    // is made of it.
    void decodeFirstFrame()
    {
        for (int packets = 0; packets < mostPacketsBeforeAFrame && av_read_frame (container, packet) >= 0; ++packets)
        {
            // A damaged packet is skipped, as decodeAll does.
            const bool sent = packet->stream_index == streamIndex && avcodec_send_packet (codec, packet) >= 0;
            av_packet_unref (packet);
            while (sent && receiveFrame())
            {
                if (frame->nb_samples > 0 && frame->sample_rate > 0 && frame->ch_layout.nb_channels > 0)
                {
                    primed = true;
                    return;
                }
                av_frame_unref (frame);
            }
        }
    }

    // The decoder's next frame into `frame`, at its own rate. The MPEG audio decoder labels each
    // frame with the rate of the frame before it (it sets the context's rate only once the frame
    // is made); the context, with one thread, holds the rate of the frame just decoded.
    bool receiveFrame()
    {
        if (avcodec_receive_frame (codec, frame) < 0)
            return false;
        if (codec->sample_rate > 0)
            frame->sample_rate = codec->sample_rate;
        return true;
    }

    juce::int64 estimatedFrames() const
    {
        const AVStream& stream = *container->streams[streamIndex];
        if (stream.duration > 0)
            return av_rescale_q (stream.duration, stream.time_base, AVRational { 1, rate });
        if (container->duration > 0)
            return av_rescale (container->duration, rate, AV_TIME_BASE);
        return 0;
    }

    // The length of the stream by the container, when the container knows it to the frame: an
    // MP4's edit list says where the audio ends, but FFmpeg trims only its start (the
    // encoder's priming), not the padding of the last packet. -1 elsewhere.
    juce::int64 framesByTheContainer() const
    {
        const AVStream& stream = *container->streams[streamIndex];
        if (std::strncmp (container->iformat->name, "mov,", 4) != 0 || stream.duration <= 0)
            return -1;
        return av_rescale_q (stream.duration, stream.time_base, AVRational { 1, rate });
    }

    // The length of what was decoded: the container's, when it only trims the padding of the
    // last packet or two. A container that would cut more is wrong (a duration in another
    // time scale, a duration of 1): what was decoded stands.
    juce::int64 lengthOf (juce::int64 decodedFrames) const
    {
        const juce::int64 stated = framesByTheContainer();
        const juce::int64 mostPadding = 2 * std::max (codec->frame_size, 1024);
        return stated >= 0 && stated <= decodedFrames && decodedFrames - stated <= mostPadding ? stated : decodedFrames;
    }

    // The frame just decoded, as float in the output's layout and at its rate, whatever this
    // frame's own (two MP3 streams joined, 44.1 kHz stereo then 8 kHz mono): null
    // when there is nothing yet, or on a frame the converter cannot take.
    const juce::AudioBuffer<float>* convert()
    {
        if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0)
            return nullptr;
        convertedFrames = 0;
        if (converter == nullptr || frame->format != convertedFormat || frame->sample_rate != convertedRate
            || av_channel_layout_compare (&frame->ch_layout, &convertedLayout) != 0)
        {
            // What the resampler still holds of the frames before the change comes first.
            run (nullptr, 0);
            if (! startConverter())
                return nullptr;
        }
        run (const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
        return convertedFrames > 0 ? &converted : nullptr;
    }

    // What the resampler still holds at the end of the stream.
    const juce::AudioBuffer<float>* flush()
    {
        convertedFrames = 0;
        run (nullptr, 0);
        return convertedFrames > 0 ? &converted : nullptr;
    }

    bool startConverter()
    {
        AVChannelLayout input {};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default (&input, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy (&input, &frame->ch_layout);
        swr_free (&converter);
        const int made = swr_alloc_set_opts2 (&converter, &layout, AV_SAMPLE_FMT_FLTP, rate, &input,
                                              (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit (&input);
        if (made < 0 || swr_init (converter) < 0)
        {
            swr_free (&converter);
            return false;
        }
        convertedFormat = frame->format;
        convertedRate = frame->sample_rate;
        av_channel_layout_uninit (&convertedLayout);
        av_channel_layout_copy (&convertedLayout, &frame->ch_layout);
        return true;
    }

    // Converts `count` frames (none, with null input: what the converter holds) after the
    // frames already in `converted`.
    void run (const uint8_t** input, int count)
    {
        if (converter == nullptr)
            return;
        const int room = swr_get_out_samples (converter, count);
        if (room <= 0)
            return;
        converted.setSize (layout.nb_channels, convertedFrames + room, true, false, true);
        std::vector<uint8_t*> out ((size_t) layout.nb_channels);
        for (int ch = 0; ch < layout.nb_channels; ++ch)
            out[(size_t) ch] = reinterpret_cast<uint8_t*> (converted.getWritePointer (ch, convertedFrames));
        const int made = swr_convert (converter, out.data(), room, input, count);
        convertedFrames += std::max (0, made);
        converted.setSize (layout.nb_channels, convertedFrames, true, false, true);
    }

    double fractionRead() const
    {
        const int64_t size = avio_size (io);
        return size > 0 ? juce::jlimit (0.0, 1.0, (double) avio_tell (io) / (double) size) : 0.0;
    }
};

FfmpegAudioFormat::FfmpegAudioFormat()
    : juce::AudioFormat ("FFmpeg", { ".mp3", ".mp2", ".m4a", ".m4b", ".aac", ".caf", ".opus", ".wma", ".asf", ".mp4", ".m4v",
                                     ".mov", ".mkv", ".mka", ".webm", ".avi" })
{
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails)
{
    auto decoder = std::make_unique<FfmpegAudioReader::Decoder>();
    if (decoder->open (*source).isNotEmpty())
    {
        decoder.reset();
        if (deleteStreamIfOpeningFails)
            delete source;
        return nullptr;
    }
    return new FfmpegAudioReader (source, std::move (decoder));
}

juce::String FfmpegAudioFormat::problemWith (juce::InputStream& source)
{
    return FfmpegAudioReader::Decoder().open (source);
}

FfmpegAudioReader::FfmpegAudioReader (juce::InputStream* source, std::unique_ptr<Decoder> d)
    : juce::AudioFormatReader (source, "FFmpeg"), decoder (std::move (d))
{
    sampleRate = decoder->rate;
    numChannels = (unsigned int) std::max (0, decoder->layout.nb_channels);
    bitsPerSample = 32;
    usesFloatingPointData = true;
    lengthInSamples = decoder->estimatedFrames();
}

FfmpegAudioReader::~FfmpegAudioReader() = default;

bool FfmpegAudioReader::decodeAll (const CarryOn& carryOn)
{
    if (decoded)
        return true;
    decoded = true;
    blocks.clear();
    juce::int64 frames = 0;

    const auto append = [&] (const juce::AudioBuffer<float>& audio) {
        for (int done = 0; done < audio.getNumSamples();)
        {
            const int inLast = (int) (frames % blockFrames);
            if (inLast == 0)
                blocks.emplace_back ((int) numChannels, blockFrames);
            const int count = std::min (blockFrames - inLast, audio.getNumSamples() - done);
            for (int ch = 0; ch < (int) numChannels; ++ch)
                blocks.back().copyFrom (ch, inLast, audio, ch, done, count);
            done += count;
            frames += count;
        }
    };
    // A frame the converter cannot take is left out.
    const auto take = [&] {
        if (const auto* audio = decoder->convert())
            append (*audio);
        av_frame_unref (decoder->frame);
    };
    // Every frame the decoder has ready.
    const auto receive = [&] {
        while (decoder->receiveFrame())
            take();
    };

    // Without a caller to say when enough is enough, no more than half the machine's memory.
    const juce::int64 mostFrames = std::min ((juce::int64) std::numeric_limits<int>::max() - blockFrames,
                                             (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * 524288
                                                 / ((juce::int64) sizeof (float) * std::max (1u, numChannels)));
    // The frame decoded while opening the stream comes first, then any others of its packet.
    if (std::exchange (decoder->primed, false))
        take();
    receive();
    bool whole = true;
    for (juce::int64 packets = 1; av_read_frame (decoder->container, decoder->packet) >= 0; ++packets)
    {
        // A damaged packet is skipped: the decoder goes on with the next.
        if (decoder->packet->stream_index == decoder->streamIndex && avcodec_send_packet (decoder->codec, decoder->packet) >= 0)
            receive();
        av_packet_unref (decoder->packet);
        // Asked every few packets: a millisecond or so of decoding.
        if (frames > mostFrames || (carryOn && packets % askEvery == 0 && ! carryOn (frames, decoder->fractionRead())))
        {
            whole = false;
            break;
        }
    }
    if (whole)
    {
        avcodec_send_packet (decoder->codec, nullptr);
        receive();
        if (const auto* audio = decoder->flush())
            append (*audio);
    }
    lengthInSamples = decoder->lengthOf (frames);
    return whole;
}

void FfmpegAudioReader::forgetBefore (juce::int64 frame)
{
    bool released = false;
    for (size_t block = 0; block < blocks.size() && (juce::int64) (block + 1) * blockFrames <= frame; ++block)
        if (blocks[block].getNumChannels() > 0)
        {
            blocks[block].setSize (0, 0);
            released = true;
        }
    // The blocks sit in the heap below ones still held: freed, they would stay with the process
    // until the last is.
    if (released)
        malloc_trim (0);
}

bool FfmpegAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    if (! decoded)
        decodeAll ({});
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                       lengthInSamples);
    for (int done = 0; done < numSamples;)
    {
        const juce::int64 at = startSampleInFile + done;
        const auto& block = blocks[(size_t) (at / blockFrames)];
        const int inBlock = (int) (at % blockFrames);
        const int count = std::min (blockFrames - inBlock, numSamples - done);
        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;
            float* out = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;
            if (ch < block.getNumChannels())
                std::memcpy (out, block.getReadPointer (ch, inBlock), (size_t) count * sizeof (float));
            else
                std::fill (out, out + count, 0.0f);
        }
        done += count;
    }
    return true;
}
