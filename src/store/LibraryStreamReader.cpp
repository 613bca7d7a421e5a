#include "store/LibraryCodec.h"
#include "store/LibraryNumbers.h"

// Without RAPIDJSON_SSE2: the SIMD string scans of RapidJSON 1.1.0 let the
// control characters 0x1A to 0x1F through unescaped.
#include <rapidjson/reader.h>

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvo::library_codec {

namespace {

enum class Kind { Library, Project, Take, Clip, Anchor };

enum class Type { Text, OptionalText, OptionalInteger, OptionalFlag, Number, List };

template <typename>
struct MemberOf;
template <typename R, typename V>
struct MemberOf<V R::*> {
    using Record = R;
    using Value = V;
};

template <typename>
constexpr bool isList = false;
template <typename T>
constexpr bool isList<QList<T>> = true;

template <typename Value>
constexpr Type typeOf()
{
    if constexpr (std::is_same_v<Value, QString>)
        return Type::Text;
    else if constexpr (std::is_same_v<Value, std::optional<QString>>)
        return Type::OptionalText;
    else if constexpr (std::is_same_v<Value, std::optional<qint64>>)
        return Type::OptionalInteger;
    else if constexpr (std::is_same_v<Value, std::optional<bool>>)
        return Type::OptionalFlag;
    else if constexpr (std::is_same_v<Value, double>)
        return Type::Number;
    else {
        static_assert(isList<Value>, "a member of a type the document has no rule for");
        return Type::List; // the next kind's records
    }
}

template <auto member>
void* slotOf(void* record)
{
    return &(static_cast<typename MemberOf<decltype(member)>::Record*>(record)->*member);
}

struct Field {
    std::string_view key;
    Type type;
    // The member in its record, of the C++ type that `type` names.
    void* (*slot)(void* record);
};

// A member's type gives the value it takes.
template <auto member>
constexpr Field field(std::string_view key)
{
    return Field{key, typeOf<typename MemberOf<decltype(member)>::Value>(), slotOf<member>};
}

// In the order the writer emits them, so that the next key is found first.
constexpr std::array libraryFields{field<&ORVOLibrary::projects>("projects")};
constexpr std::array projectFields{
    field<&ORVOProject::id>("id"),
    field<&ORVOProject::name>("name"),
    field<&ORVOProject::revision>("revision"),
    field<&ORVOProject::takes>("takes"),
};
constexpr std::array takeFields{
    field<&ORVOTake::clips>("clips"),
    field<&ORVOTake::createdAt>("createdAt"),
    field<&ORVOTake::id>("id"),
    field<&ORVOTake::projectNameAtCapture>("projectNameAtCapture"),
    field<&ORVOTake::projectRevisionAtCapture>("projectRevisionAtCapture"),
    field<&ORVOTake::referenceCameraId>("referenceCameraId"),
    field<&ORVOTake::sourceManifestPath>("sourceManifestPath"),
    field<&ORVOTake::timelineFPS>("timelineFPS"),
};
constexpr std::array clipFields{
    field<&ORVOClip::anchorMeaning>("anchorMeaning"),
    field<&ORVOClip::anchors>("anchors"),
    field<&ORVOClip::cameraId>("cameraId"),
    field<&ORVOClip::deviceId>("deviceId"),
    field<&ORVOClip::deviceName>("deviceName"),
    field<&ORVOClip::fileName>("fileName"),
    field<&ORVOClip::hasAudio>("hasAudio"),
    field<&ORVOClip::hasVideo>("hasVideo"),
    field<&ORVOClip::id>("id"),
    field<&ORVOClip::localPath>("localPath"),
    field<&ORVOClip::mediaKind>("mediaKind"),
    field<&ORVOClip::originCatalogRevision>("originCatalogRevision"),
    field<&ORVOClip::remoteURL>("remoteURL"),
    field<&ORVOClip::sha256>("sha256"),
    field<&ORVOClip::sizeBytes>("sizeBytes"),
    field<&ORVOClip::timingSidecarSHA256>("timingSidecarSHA256"),
    field<&ORVOClip::timingSidecarURL>("timingSidecarURL"),
};
constexpr std::array anchorFields{
    field<&TimingAnchor::confidence>("confidence"),
    field<&TimingAnchor::referenceSeconds>("reference_seconds"),
    field<&TimingAnchor::sourceSeconds>("source_seconds"),
    field<&TimingAnchor::uncertaintyMs>("uncertainty_ms"),
};

struct FieldTable {
    const Field* fields;
    int count;
    // Every field that is not optional.
    std::uint32_t required;
};

template <std::size_t N>
constexpr FieldTable tableOf(const std::array<Field, N>& fields)
{
    std::uint32_t required = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].type == Type::Text || fields[i].type == Type::Number || fields[i].type == Type::List)
            required |= 1u << i;
    return FieldTable{fields.data(), int(N), required};
}

constexpr std::array<FieldTable, 5> tables{
    tableOf(libraryFields), tableOf(projectFields), tableOf(takeFields), tableOf(clipFields), tableOf(anchorFields)};

// Beyond this the general reader judges the document (Qt's parser has a
// nesting limit of its own).
constexpr int maximumDepth = 256;

// One open object of a record, or one open list of records.
struct Frame {
    Kind kind;
    bool isList;
    void* record = nullptr; // for a list, the QList itself
    int field = -1; // the member whose value comes next; -1 for an unknown key
    int lastField = -1;
    std::uint32_t seen = 0;
};

// Builds the records from the parser's events. Any event that the document
// rules refuse, or that the general reader might read differently, stops
// the parse; decode then leaves the document to the general reader.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    ORVOLibrary library;

    bool Default() { return false; }

    bool Null()
    {
        if (skipsScalar())
            return true;
        const Type type = expectedType();
        // An optional member that is null stays absent.
        return type == Type::OptionalText || type == Type::OptionalInteger || type == Type::OptionalFlag;
    }

    bool Bool(bool value)
    {
        if (skipsScalar())
            return true;
        if (expectedType() != Type::OptionalFlag)
            return false;
        *slot<std::optional<bool>>() = value;
        return true;
    }

    bool RawNumber(const char* token, rapidjson::SizeType length, bool)
    {
        const std::string_view text(token, length);
        // Qt refuses a number beyond the double range wherever it stands.
        if (skipsScalar())
            return numbers::numberValue(text).has_value();
        switch (expectedType()) {
        case Type::OptionalInteger:
            if (const auto value = numbers::integerValue(text)) {
                *slot<std::optional<qint64>>() = *value;
                return true;
            }
            return false;
        case Type::Number:
            if (const auto value = numbers::numberValue(text)) {
                *slot<double>() = *value;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (skipsScalar())
            return true;
        const Type type = expectedType();
        if (type != Type::Text && type != Type::OptionalText)
            return false;
        // A \u escape of a lone low surrogate comes out as its three-byte
        // form (raw input never holds one: it is valid UTF-8); Qt keeps the
        // lone unit, QString::fromUtf8 would not.
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\xED', length - (p - text))));) {
            if (p + 1 < text + length && static_cast<unsigned char>(p[1]) >= 0xA0)
                return false;
            ++p;
        }
        QString value = QString::fromUtf8(text, qsizetype(length));
        if (type == Type::Text)
            *slot<QString>() = std::move(value);
        else
            *slot<std::optional<QString>>() = std::move(value);
        return true;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_skipDepth > 0)
            return true;
        Frame& frame = m_stack.back();
        const FieldTable& table = tables[std::size_t(frame.kind)];
        const std::string_view key(text, length);
        frame.field = -1;
        for (int step = 1; step <= table.count; ++step) {
            const int candidate = (frame.lastField + step) % table.count;
            if (table.fields[candidate].key == key) {
                frame.field = candidate;
                break;
            }
        }
        if (frame.field < 0) {
            m_skipNext = true;
            return true;
        }
        frame.lastField = frame.field;
        // A repeated key: Qt keeps the last one; the general reader does that.
        const std::uint32_t bit = 1u << frame.field;
        if (frame.seen & bit)
            return false;
        frame.seen |= bit;
        return true;
    }

    bool StartObject()
    {
        if (int(m_stack.size()) + m_skipDepth >= maximumDepth)
            return false;
        if (startsSkipped())
            return true;
        if (m_stack.empty()) {
            m_stack.push_back(Frame{Kind::Library, false, &library});
            return true;
        }
        Frame& list = m_stack.back();
        if (!list.isList)
            return false; // no member of these records holds an object
        m_stack.push_back(Frame{list.kind, false, appendRecord(list)});
        return true;
    }

    bool EndObject(rapidjson::SizeType)
    {
        if (endsSkipped())
            return true;
        const Frame& frame = m_stack.back();
        const std::uint32_t required = tables[std::size_t(frame.kind)].required;
        if ((frame.seen & required) != required)
            return false;
        m_stack.pop_back();
        return true;
    }

    bool StartArray()
    {
        if (m_stack.empty() || int(m_stack.size()) + m_skipDepth >= maximumDepth)
            return false;
        if (startsSkipped())
            return true;
        if (m_stack.back().isList || expectedType() != Type::List)
            return false;
        const Kind kind = Kind(int(m_stack.back().kind) + 1);
        m_stack.push_back(Frame{kind, true, slot<void>()});
        return true;
    }

    bool EndArray(rapidjson::SizeType)
    {
        if (endsSkipped())
            return true;
        m_stack.pop_back();
        return true;
    }

private:
    // The value of an unknown key is read (it must be valid JSON) and
    // dropped.
    bool skipsScalar()
    {
        if (m_skipDepth > 0)
            return true;
        if (m_skipNext) {
            m_skipNext = false;
            return true;
        }
        return false;
    }

    bool startsSkipped()
    {
        if (m_skipDepth > 0 || m_skipNext) {
            m_skipNext = false;
            ++m_skipDepth;
            return true;
        }
        return false;
    }

    bool endsSkipped()
    {
        if (m_skipDepth == 0)
            return false;
        --m_skipDepth;
        return true;
    }

    // The type of the value that comes next; a list of records takes only
    // objects, and the top level only the library's object.
    Type expectedType() const
    {
        if (m_stack.empty())
            return Type::List; // never a scalar or an array at the top level
        const Frame& frame = m_stack.back();
        if (frame.isList)
            return Type::List; // only record objects inside
        return tables[std::size_t(frame.kind)].fields[frame.field].type;
    }

    template <typename T>
    static T* appended(QList<T>& records)
    {
        records.append(T());
        return &records.last();
    }

    static void* appendRecord(const Frame& list)
    {
        switch (list.kind) {
        case Kind::Project:
            return appended(*static_cast<QList<ORVOProject>*>(list.record));
        case Kind::Take:
            return appended(*static_cast<QList<ORVOTake>*>(list.record));
        case Kind::Clip:
            return appended(*static_cast<QList<ORVOClip>*>(list.record));
        case Kind::Anchor:
            return appended(*static_cast<QList<TimingAnchor>*>(list.record));
        case Kind::Library:
            break;
        }
        Q_UNREACHABLE();
    }

    // The member whose value comes next.
    template <typename T>
    T* slot() const
    {
        const Frame& frame = m_stack.back();
        return static_cast<T*>(tables[std::size_t(frame.kind)].fields[frame.field].slot(frame.record));
    }

    std::vector<Frame> m_stack;
    bool m_skipNext = false;
    int m_skipDepth = 0;
};

} // namespace

std::optional<ORVOLibrary> decodeStreaming(const QByteArray& bytes)
{
    // The whole document at once, far quicker than the parser's check of
    // each character; outside its texts a document is ASCII anyway.
    if (!bytes.isValidUtf8())
        return std::nullopt;
    Builder builder;
    rapidjson::Reader reader;
    // QByteArray's data always ends in a NUL, which the stream needs.
    rapidjson::StringStream stream(bytes.constData());
    constexpr unsigned flags = rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<flags>(stream, builder).IsError())
        return std::nullopt;
    // The parser takes a NUL byte for the end; Qt takes it for garbage.
    if (qsizetype(stream.Tell()) != bytes.size())
        return std::nullopt;
    return std::move(builder.library);
}

ORVOLibrary decode(const QByteArray& bytes)
{
    if (auto library = decodeStreaming(bytes))
        return std::move(*library);
    // Anything unusual, and every failure with its message, is the general
    // reader's to judge: the rules and texts stay the same.
    return ORVOLibrary::decode(bytes);
}

} // namespace orvo::library_codec
