#include "export/MediaProbe.h"

#include "export/MovieHeader.h"
#include "model/DriftExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace orvo {

namespace {

// Only local QuickTime/MP4 files are read: no network protocol, no other
// demuxer that content sniffing might pick for a hostile file.
constexpr const char* protocolWhitelist = "file";
constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2";

struct FormatContextClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextClose>;

struct Dictionary {
    AVDictionary* entries = nullptr;
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() { av_dict_free(&entries); }
};

QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

DriftExportError unreadable(const QString& path, const QString& reason)
{
    return DriftExportError::invalid(
        QStringLiteral("Cannot read media in %1: %2.").arg(QFileInfo(path).fileName(), reason));
}

FormatContext open(const QString& path)
{
    // The library's own log would only repeat, on stderr, what the error says.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    // Not cleaned: ".." after a link must keep meaning what it means on disk.
    const QByteArray native = QFile::encodeName(QDir::current().absoluteFilePath(path));
    if (native.contains('\0'))
        throw unreadable(path, QStringLiteral("the path is not valid"));
    // The reader would block forever opening a named pipe, and a device or
    // folder is no clip file.
    struct stat status { };
    if (::stat(native.constData(), &status) != 0)
        throw unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        throw unreadable(path, QStringLiteral("not a regular file"));
    // The "file:" prefix keeps a colon in a name from reading as a protocol.
    const QByteArray url = "file:" + native;

    FormatContext owner(avformat_alloc_context());
    if (!owner)
        throw unreadable(path, errorText(AVERROR(ENOMEM)));
    Dictionary options;
    av_dict_set(&options.entries, "protocol_whitelist", protocolWhitelist, 0);
    av_dict_set(&options.entries, "format_whitelist", formatWhitelist, 0);

    // avformat_open_input frees the context when it fails.
    AVFormatContext* context = owner.release();
    const int result = avformat_open_input(&context, url.constData(), av_find_input_format("mov"), &options.entries);
    if (result < 0)
        throw unreadable(path, errorText(result));
    return FormatContext(context);
}

std::array<double, 4> displayTransform(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {1, 0, 0, 1};
    // Row-major 3x3 in 16.16 fixed point: a b u / c d v / tx ty w, the
    // same layout as the container's track matrix.
    const auto* matrix = reinterpret_cast<const int32_t*>(data);
    constexpr double unit = 65536.0;
    return {matrix[0] / unit, matrix[1] / unit, matrix[3] / unit, matrix[4] / unit};
}

// The end of the furthest sample that the container's index points at.
int64_t indexedDataEnd(AVStream* stream)
{
    int64_t end = 0;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry || entry->pos < 0)
            continue;
        // A hostile index can point anywhere; an end past the int64 range
        // is past the end of any file.
        int64_t entryEnd = 0;
        if (__builtin_add_overflow(entry->pos, int64_t(entry->size), &entryEnd))
            return std::numeric_limits<int64_t>::max();
        end = std::max(end, entryEnd);
    }
    return end;
}

// The movie's duration as the container states it: the movie header's
// duration over its time scale, exactly. The media library's own figure is
// rounded to whole microseconds; it stands in only for a movie whose header
// does not give the whole duration (a fragmented one) or cannot be found.
double movieDuration(const QString& path, const AVFormatContext& context)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        if (const std::optional<MovieHeader> header = MovieHeader::read(file); header && !header->fragmented)
            return header->seconds();
    if (context.duration != AV_NOPTS_VALUE)
        return double(context.duration) / AV_TIME_BASE;
    return std::nan("");
}

} // namespace

MediaProbe MediaProbe::read(const QString& path)
{
    const FormatContext context = open(path);
    MediaProbe probe;
    probe.durationSeconds = movieDuration(path, *context);

    const int64_t fileSize = context->pb ? avio_size(context->pb) : -1;
    int64_t dataEnd = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                continue;
            probe.videoTracks.append(VideoTrack{
                .naturalWidth = double(parameters->width),
                .naturalHeight = double(parameters->height),
                .transform = displayTransform(stream),
                .rateNumerator = stream->avg_frame_rate.num,
                .rateDenominator = stream->avg_frame_rate.den,
            });
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++probe.audioTrackCount;
        } else {
            continue;
        }
        dataEnd = std::max(dataEnd, indexedDataEnd(stream));
    }
    probe.truncated = fileSize >= 0 && dataEnd > fileSize;
    return probe;
}

} // namespace orvo
