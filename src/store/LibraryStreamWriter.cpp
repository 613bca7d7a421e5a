#include "model/JsonWriter.h"
#include "store/LibraryCodec.h"

// Without RAPIDJSON_SSE2: the SIMD string scans of RapidJSON 1.1.0 let the
// control characters 0x1A to 0x1F through unescaped.
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orvo::library_codec {

namespace {

// The writer's output, straight into the bytes that the atomic writer takes.
class ByteStream {
public:
    using Ch = char;

    explicit ByteStream(qsizetype capacity)
    {
        m_bytes.resize(std::max<qsizetype>(capacity, 4096));
        m_next = m_bytes.data();
        m_end = m_next + m_bytes.size();
    }

    void Put(char c)
    {
        if (m_next == m_end)
            grow(1);
        *m_next++ = c;
    }
    void Flush() { }

    // Room for `count` more bytes, written from next() on and kept with
    // advance().
    void reserve(std::size_t count)
    {
        if (std::size_t(m_end - m_next) < count)
            grow(count);
    }
    char* next() const { return m_next; }
    void advance(char* to) { m_next = to; }
    void putUnsafe(char c) { *m_next++ = c; }
    void fill(char c, std::size_t count)
    {
        reserve(count);
        std::memset(m_next, c, count);
        m_next += count;
    }

    QByteArray take()
    {
        m_bytes.truncate(m_next - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    void grow(std::size_t count)
    {
        const qsizetype used = m_next - m_bytes.data();
        m_bytes.resize(std::max(m_bytes.size() * 2, used + qsizetype(count)));
        m_next = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
    }

    QByteArray m_bytes;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// Found by the writer's unqualified calls: it reserves room for a whole
// string or number and then copies without a check per byte, and writes an
// indent at once.
[[maybe_unused]] void PutReserve(ByteStream& stream, std::size_t count)
{
    stream.reserve(count);
}
[[maybe_unused]] void PutUnsafe(ByteStream& stream, char c)
{
    stream.putUnsafe(c);
}
[[maybe_unused]] void PutN(ByteStream& stream, char c, std::size_t count)
{
    stream.fill(c, count);
}

// True when JSON needs an escape for one of the bytes: a quote, a backslash
// or a control character.
bool needsEscape(const char* begin, const char* end)
{
    bool found = false;
    for (const char* p = begin; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        found |= (c < 0x20) | (c == '"') | (c == '\\');
    }
    return found;
}

// Keys and values in the order of the document rules: ascending keys, an
// absent optional left out.
class Writer {
public:
    explicit Writer(qsizetype expectedSize) : m_stream(expectedSize), m_out(m_stream) { }

    QByteArray write(const ORVOLibrary& library)
    {
        m_out.StartObject();
        key("projects");
        m_out.StartArray();
        for (const ORVOProject& project : library.projects)
            write(project);
        m_out.EndArray();
        m_out.EndObject();
        // As Qt's writer does.
        m_stream.Put('\n');
        return m_stream.take();
    }

private:
    void write(const ORVOProject& project)
    {
        m_out.StartObject();
        text("id", project.id);
        text("name", project.name);
        integer("revision", project.revision);
        key("takes");
        m_out.StartArray();
        for (const ORVOTake& take : project.takes)
            write(take);
        m_out.EndArray();
        m_out.EndObject();
    }

    void write(const ORVOTake& take)
    {
        m_out.StartObject();
        key("clips");
        m_out.StartArray();
        for (const ORVOClip& clip : take.clips)
            write(clip);
        m_out.EndArray();
        text("createdAt", take.createdAt);
        text("id", take.id);
        text("projectNameAtCapture", take.projectNameAtCapture);
        integer("projectRevisionAtCapture", take.projectRevisionAtCapture);
        text("referenceCameraId", take.referenceCameraId);
        text("sourceManifestPath", take.sourceManifestPath);
        text("timelineFPS", take.timelineFPS);
        m_out.EndObject();
    }

    void write(const ORVOClip& clip)
    {
        m_out.StartObject();
        text("anchorMeaning", clip.anchorMeaning);
        key("anchors");
        m_out.StartArray();
        for (const TimingAnchor& anchor : clip.anchors)
            write(anchor);
        m_out.EndArray();
        text("cameraId", clip.cameraId);
        text("deviceId", clip.deviceId);
        text("deviceName", clip.deviceName);
        text("fileName", clip.fileName);
        flag("hasAudio", clip.hasAudio);
        flag("hasVideo", clip.hasVideo);
        text("id", clip.id);
        text("localPath", clip.localPath);
        text("mediaKind", clip.mediaKind);
        integer("originCatalogRevision", clip.originCatalogRevision);
        text("remoteURL", clip.remoteURL);
        text("sha256", clip.sha256);
        integer("sizeBytes", clip.sizeBytes);
        text("timingSidecarSHA256", clip.timingSidecarSHA256);
        text("timingSidecarURL", clip.timingSidecarURL);
        m_out.EndObject();
    }

    void write(const TimingAnchor& anchor)
    {
        m_out.StartObject();
        number("confidence", anchor.confidence);
        number("reference_seconds", anchor.referenceSeconds);
        number("source_seconds", anchor.sourceSeconds);
        number("uncertainty_ms", anchor.uncertaintyMs);
        m_out.EndObject();
    }

    template <std::size_t N>
    void key(const char (&name)[N])
    {
        m_out.Key(name, N - 1);
    }

    template <std::size_t N>
    void text(const char (&name)[N], const QString& value)
    {
        key(name);
        // Most texts need no escape: the writer places the value (its comma
        // and indent), and the UTF-8 bytes go straight after it.
        m_out.RawValue("", 0, rapidjson::kStringType);
        m_stream.reserve(std::size_t(m_encoder.requiredSpace(value.size())) + 2);
        char* start = m_stream.next();
        *start = '"';
        char* end = m_encoder.appendToBuffer(start + 1, value);
        if (!m_encoder.hasError() && !needsEscape(start + 1, end)) {
            *end++ = '"';
            m_stream.advance(end);
            return;
        }
        // The rare text with an escape is written again in its place.
        const bool loneSurrogate = m_encoder.hasError();
        m_encoder.resetState();
        if (loneSurrogate) {
            // Qt writes a lone UTF-16 unit as a \u escape and reads it back;
            // its own writer spells this string.
            const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            writeRaw(start, array.constData() + 1, array.size() - 2);
            return;
        }
        m_escaped.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> escaper(m_escaped);
        escaper.String(start + 1, rapidjson::SizeType(end - start - 1));
        writeRaw(start, m_escaped.GetString(), qsizetype(m_escaped.GetSize()));
    }

    // Writes `size` bytes at `at`, the stream's position before a value.
    void writeRaw(char* at, const char* bytes, qsizetype size)
    {
        m_stream.advance(at);
        m_stream.reserve(std::size_t(size));
        std::memcpy(m_stream.next(), bytes, std::size_t(size));
        m_stream.advance(m_stream.next() + size);
    }

    template <std::size_t N>
    void text(const char (&name)[N], const std::optional<QString>& value)
    {
        if (value)
            text(name, *value);
    }

    template <std::size_t N>
    void integer(const char (&name)[N], const std::optional<qint64>& value)
    {
        if (!value)
            return;
        key(name);
        m_out.Int64(*value);
    }

    template <std::size_t N>
    void flag(const char (&name)[N], const std::optional<bool>& value)
    {
        if (!value)
            return;
        key(name);
        m_out.Bool(*value);
    }

    template <std::size_t N>
    void number(const char (&name)[N], double value)
    {
        json::requireFinite(value);
        key(name);
        // The shortest form that reads back to the same double.
        m_out.RawValue("", 0, rapidjson::kNumberType);
        constexpr std::size_t longest = 32;
        m_stream.reserve(longest);
        m_stream.advance(std::to_chars(m_stream.next(), m_stream.next() + longest, value).ptr);
    }

    ByteStream m_stream;
    rapidjson::PrettyWriter<ByteStream> m_out;
    // Stateless: a high surrogate at the end of a text is an error, not the
    // start of the next text.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    rapidjson::StringBuffer m_escaped;
};

} // namespace

QByteArray encode(const ORVOLibrary& library, qsizetype expectedSize)
{
    // A little room over the last size, so that a small edit does not
    // double the buffer.
    return Writer(expectedSize + expectedSize / 16).write(library);
}

} // namespace orvo::library_codec
