// Reading an ASCII DXF file into DxfData: group pairs (a code line and a value
// line) handled one by one by a small state machine over the sections, the record
// being read and the one open polyline.
#include "core/FileIO.hpp"
#include "core/Text.hpp"
#include "platform/Memory.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/ObjectCoordinates.hpp"

// x86-64 processors all have SSE2; the compilers say so in different words.
#if defined(__SSE2__) || defined(_M_X64)
#define TRN_DXF_SSE2 1
#include <emmintrin.h>
#endif

// The few steps done for every line, in the reading loop itself rather than
// called: the call would cost as much as the step.
#if defined(__GNUC__)
#define TRN_DXF_EVERY_LINE [[gnu::always_inline]] inline
#else
#define TRN_DXF_EVERY_LINE inline
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>

namespace TRN {
namespace {

enum class Section { None, Header, Tables, Blocks, Entities, Objects };
enum class Record { None, PointInsert, Line, LwPolyline, Polyline, Vertex, Skipped };

// The first bytes of a binary DXF file; such a file has no text lines to read.
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

// Drops a leading "+" (the number readers take only "-"); false when a second
// sign follows it.
bool WithoutPlusSign(std::string_view& text)
{
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    return text.empty() || (text.front() != '+' && text.front() != '-');
}

// A decimal integer at the start of `text` (an optional sign, then digits; the
// first other byte ends it). 0 when there is none or it is out of range.
int ReadInt(std::string_view text)
{
    if (!WithoutPlusSign(text))
        return 0;
    int value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    return read.ec == std::errc() ? value : 0;
}

// The usual number of a survey file: an optional "-", then at most 15 digits
// with an optional "." among them and no exponent, read as its digits taken as
// a whole number divided by a power of ten. Both are exact in a double, so the
// one division rounds as the full reading does, to the same value. False for
// any other text, which the full reading takes.
bool ReadPlainDecimal(std::string_view text, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto digitOf = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'}; };
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    // Past 19 digits the whole number wraps round, harmlessly: such a text
    // has too many digits and goes to the full reading.
    std::uint64_t digits = 0;
    const char* const first = p;
    while (p < end && digitOf(*p) < 10)
        digits = digits * 10 + digitOf(*p++);
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        const char* const after = ++p;
        while (p < end && digitOf(*p) < 10)
            digits = digits * 10 + digitOf(*p++);
        fraction = p - after;
        count += fraction;
    }
    if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E')))
        return false;
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

// A decimal floating-point number at the start of `text`, "." as the decimal
// point. 0 when there is none, it is out of range, or it is not finite ("nan",
// "inf"): nothing non-finite is stored.
double ReadReal(std::string_view text)
{
    if (!WithoutPlusSign(text))
        return 0.0;
    double value = 0.0;
    if (ReadPlainDecimal(text, value))
        return value;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (read.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

// One line of `bytes` from `pos` to the next line feed (which is consumed); false
// at the end of the bytes. Most lines of a DXF file are a few bytes long: the
// feed is looked for 16 bytes at a time in place, where a library search
// started for every line would cost more than the line.
TRN_DXF_EVERY_LINE bool NextLine(std::string_view bytes, std::size_t& pos, std::string_view& line)
{
    const std::size_t size = bytes.size();
    if (pos >= size)
        return false;
    const char* const data = bytes.data();
    std::size_t end = pos;
#if defined(TRN_DXF_SSE2)
    for (;;) {
        if (end + 16 > size) {
            while (end < size && data[end] != '\n')
                ++end;
            break;
        }
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
        const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
        if (feeds != 0) {
            end += static_cast<std::size_t>(std::countr_zero(feeds));
            break;
        }
        end += 16;
    }
#else
    end = std::min(bytes.find('\n', pos), size);
#endif
    line = bytes.substr(pos, end - pos);
    pos = end < size ? end + 1 : size;
    return true;
}

// The line feeds in `bytes`, 16 bytes at a time where the processor can (the
// library's count goes byte by byte): each byte's count of feeds runs up in
// its own lane, and the lanes are summed before any can pass 255.
std::size_t CountLineFeeds(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::size_t feeds = 0;
#if defined(TRN_DXF_SSE2)
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, feed)); // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        feeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; p < end; ++p)
        feeds += *p == '\n' ? 1 : 0;
    return feeds;
}

// A group code line as ReadInt reads it, the usual one of up to four digits
// without the library's reading.
TRN_DXF_EVERY_LINE int ReadCode(std::string_view line)
{
    const std::string_view text = Core::TrimSpaceView(line);
    if (text.empty() || text.size() > 4)
        return ReadInt(text);
    int value = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit >= 10)
            return ReadInt(text);
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// The two ends of a LINE record.
struct LineEnd {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class DxfParser {
public:
    explicit DxfParser(DxfData& data) : data_(data) {}

    void Read(std::string_view bytes)
    {
        if (bytes.substr(0, kBinarySentinel.size()) == kBinarySentinel)
            return;
        ReserveForLines(CountLineFeeds(bytes) + 1);
        std::size_t pos = 0;
        std::string_view codeLine;
        std::string_view valueLine;
        while (NextLine(bytes, pos, codeLine)) {
            if (!NextLine(bytes, pos, valueLine))
                valueLine = {};
            const int code = ReadCode(codeLine);
            const std::string_view value = Core::TrimSpaceView(valueLine);
            if (code == 0) {
                if (!OnRecordStart(value))
                    break;
            } else if (!value.empty()) {
                OnPair(code, value);
            }
        }
        FlushEntity();
        FinishPolyline();
    }

private:
    // Room for as many entities and vertices as a file of `lines` lines can
    // hold (an entity takes 6 lines at least, a vertex 4), so that the lists
    // are not moved and copied as they grow, each time into fresh memory: on
    // a large survey that doubled the memory the first read touched. Room
    // that stays unused is never touched.
    void ReserveForLines(std::size_t lines)
    {
        data_.entities.reserve(lines / 6 + 1);
        data_.vertices.reserve(lines / 4 + 1);
        Platform::AdviseLargePages(data_.entities.data(), data_.entities.capacity() * sizeof(DxfEntity));
        Platform::AdviseLargePages(data_.vertices.data(), data_.vertices.capacity() * sizeof(DxfVertex));
        data_.vertexStore = std::make_shared<DxfVertexStore>((lines / 4 + 1) * sizeof(DxfVertex));
    }

    // A group 0 pair. False when it ends the file.
    bool OnRecordStart(std::string_view value)
    {
        FlushEntity();
        CloseLayerRecord();
        if (section_ == Section::Tables && value == "LAYER") {
            layerOpen_ = true;
            return true;
        }
        if (value == "SECTION" || value == "ENDSEC") {
            FinishPolyline();
            record_ = Record::None;
            section_ = Section::None;
            return true;
        }
        if (value == "EOF" || value == "ENDDXF") {
            FinishPolyline();
            return false;
        }
        if (section_ != Section::Entities) {
            record_ = Record::None;
            return true;
        }
        if (value == "VERTEX") {
            record_ = Record::Vertex;
            pointLayer_ = polyLayer_;
            return true;
        }
        FinishPolyline();
        if (value == "SEQEND") {
            record_ = Record::None;
        } else if (value == "POINT" || value == "INSERT") {
            record_ = Record::PointInsert;
            isInsert_ = value == "INSERT";
        } else if (value == "LINE") {
            record_ = Record::Line;
        } else if (value == "LWPOLYLINE") {
            record_ = Record::LwPolyline;
            open_.clear();
        } else if (value == "POLYLINE") {
            record_ = Record::Polyline;
            open_.clear();
            ResetPolylineFields();
        } else {
            record_ = Record::Skipped;
        }
        return true;
    }

    // A pair with a non-zero code and a non-empty value.
    void OnPair(int code, std::string_view value)
    {
        if (section_ == Section::None) {
            if (code == 2)
                SelectSection(value);
            return;
        }
        if (section_ == Section::Tables) {
            if (!layerOpen_)
                return;
            if (code == 2)
                layerName_ = value;
            else if (code == 62)
                layerColour_ = ReadInt(value);
            return;
        }
        if (section_ != Section::Entities)
            return;
        switch (record_) {
        case Record::PointInsert:
        case Record::Vertex: OnPointPair(code, value); break;
        case Record::Line: OnLinePair(code, value); break;
        case Record::LwPolyline: OnLwPolylinePair(code, value); break;
        case Record::Polyline: OnPolylinePair(code, value); break;
        case Record::None:
        case Record::Skipped: break;
        }
    }

    void SelectSection(std::string_view name)
    {
        if (name == "HEADER")
            section_ = Section::Header;
        else if (name == "TABLES")
            section_ = Section::Tables;
        else if (name == "BLOCKS")
            section_ = Section::Blocks;
        else if (name == "ENTITIES")
            section_ = Section::Entities;
        else if (name == "OBJECTS")
            section_ = Section::Objects;
    }

    // POINT, INSERT and VERTEX records.
    void OnPointPair(int code, std::string_view value)
    {
        switch (code) {
        case 8:
            pointLayer_ = value;
            if (record_ == Record::Vertex)
                polyLayer_ = value;
            break;
        case 10:
            x_ = ReadReal(value);
            xGiven_ = true;
            break;
        case 20:
            y_ = ReadReal(value);
            yGiven_ = true;
            break;
        case 30: z_ = ReadReal(value); break;
        case 70:
            if (record_ == Record::Vertex)
                vertexFlags_ = ReadInt(value);
            break;
        default:
            if (record_ == Record::PointInsert)
                ReadExtrusion(code, value, extrusion_);
            break;
        }
    }

    void OnLinePair(int code, std::string_view value)
    {
        switch (code) {
        case 8: lineLayer_ = value; break;
        case 10: start_.x = ReadReal(value); break;
        case 20:
            start_.y = ReadReal(value);
            startYGiven_ = true;
            break;
        case 30: start_.z = ReadReal(value); break;
        case 11: end_.x = ReadReal(value); break;
        case 21:
            end_.y = ReadReal(value);
            endYGiven_ = true;
            break;
        case 31: end_.z = ReadReal(value); break;
        default: break;
        }
    }

    void OnLwPolylinePair(int code, std::string_view value)
    {
        switch (code) {
        case 8: lwLayer_ = value; break;
        case 70: lwClosed_ = (ReadInt(value) & 1) != 0; break;
        case 38: lwElevation_ = ReadReal(value); break;
        case 10:
            pendingX_ = ReadReal(value);
            hasPendingX_ = true;
            break;
        case 20:
            if (hasPendingX_) {
                open_.push_back({pendingX_, ReadReal(value), lwElevation_, std::string(lwLayer_)});
                pendingX_ = 0.0;
                hasPendingX_ = false;
            }
            break;
        default: ReadExtrusion(code, value, extrusion_); break;
        }
    }

    void OnPolylinePair(int code, std::string_view value)
    {
        switch (code) {
        case 8: polyLayer_ = value; break;
        case 70: {
            const int flags = ReadInt(value);
            polyClosed_ = (flags & 0x51) == 1;
            polyPlanar_ = (flags & 0x58) == 0;
            break;
        }
        case 30: polyElevation_ = ReadReal(value); break;
        default: ReadExtrusion(code, value, polyExtrusion_); break;
        }
    }

    static void ReadExtrusion(int code, std::string_view value, DxfExtrusion& extrusion)
    {
        if (code == 210)
            extrusion.x = ReadReal(value);
        else if (code == 220)
            extrusion.y = ReadReal(value);
        else if (code == 230)
            extrusion.z = ReadReal(value);
    }

    // Completes the record being read and resets its fields (the POLYLINE's fields
    // and the open polyline stay).
    void FlushEntity()
    {
        switch (record_) {
        case Record::PointInsert:
            if (xGiven_ && yGiven_) {
                if (isInsert_ && !extrusion_.IsWorldZ())
                    ObjectToWorld(extrusion_, x_, y_, z_); // an insertion point is in the object's plane
                AddPoint(isInsert_ ? kDxfSymbol : kDxfPoint, pointLayer_);
            }
            break;
        case Record::Line:
            if (startYGiven_ && endYGiven_) {
                const std::string layer(lineLayer_);
                const DxfVertex ends[2] = {{start_.x, start_.y, start_.z, layer}, {end_.x, end_.y, end_.z, layer}};
                AddEntity(kDxfLine, lineLayer_, ends);
            }
            break;
        case Record::LwPolyline:
            if (lwClosed_)
                CloseRing(open_);
            if (open_.size() >= 2) {
                ToWorld(extrusion_, open_);
                AddEntity(kDxfPolyline, lwLayer_, open_);
            }
            open_.clear();
            break;
        case Record::Vertex: AppendVertex(); break;
        case Record::None:
        case Record::Skipped:
        case Record::Polyline: break;
        }
        ResetRecordFields();
    }

    void AppendVertex()
    {
        if (!xGiven_ || !yGiven_)
            return;
        const bool polyfaceFace = (vertexFlags_ & 0xC0) == 0x80;
        const bool splineFrame = (vertexFlags_ & 0x10) != 0;
        if (polyfaceFace || splineFrame)
            return;
        const std::string_view layer = pointLayer_.empty() ? polyLayer_ : pointLayer_;
        const double z = (polyPlanar_ && z_ == 0.0) ? polyElevation_ : z_;
        open_.push_back({x_, y_, z, std::string(layer)});
    }

    // Places the open POLYLINE and resets the POLYLINE's fields.
    void FinishPolyline()
    {
        if (polyClosed_)
            CloseRing(open_);
        if (open_.size() >= 2) {
            // A 2D polyline lies in its object's plane; 3D polylines and meshes
            // are in world coordinates.
            if (polyPlanar_)
                ToWorld(polyExtrusion_, open_);
            AddEntity(kDxfPolyline, polyLayer_, open_);
        }
        open_.clear();
        ResetPolylineFields();
    }

    static void ToWorld(const DxfExtrusion& extrusion, std::span<DxfVertex> vertices)
    {
        if (extrusion.IsWorldZ())
            return;
        for (DxfVertex& v : vertices)
            ObjectToWorld(extrusion, v.x, v.y, v.z);
    }

    static void CloseRing(std::vector<DxfVertex>& ring)
    {
        if (ring.size() >= 3 && (ring.front().x != ring.back().x || ring.front().y != ring.back().y))
            ring.push_back(ring.front());
    }

    void AddEntity(int kind, std::string_view layer, std::span<const DxfVertex> vertices)
    {
        if (vertices.empty())
            return;
        const int layerIndex = LayerIndexOf(layer);
        data_.vertices.insert(data_.vertices.end(), vertices.begin(), vertices.end());
        data_.entities.push_back({kind, std::string(layer), {vertices.begin(), vertices.end(), Store()}, layerIndex});
    }

    // A point or symbol entity at the record's (x, y, z), its one vertex made
    // in place in the flat list and copied from there.
    void AddPoint(int kind, std::string_view layer)
    {
        const int layerIndex = LayerIndexOf(layer);
        const DxfVertex& vertex = data_.vertices.emplace_back(DxfVertex{x_, y_, z_, std::string(layer)});
        data_.entities.push_back({kind, vertex.layer, {&vertex, &vertex + 1, Store()}, layerIndex});
    }

    std::pmr::memory_resource* Store() const
    {
        return data_.vertexStore ? &data_.vertexStore->resource : std::pmr::get_default_resource();
    }

    // The index of an entity layer in DxfData::layerNames, which it joins at
    // its first use; -1 for an empty name.
    int LayerIndexOf(std::string_view layer)
    {
        if (layer.empty())
            return -1;
        if (lastLayerIndex_ >= 0 && data_.layerNames[static_cast<std::size_t>(lastLayerIndex_)] == layer)
            return lastLayerIndex_;
        std::size_t i = 0;
        while (i < data_.layerNames.size() && data_.layerNames[i] != layer)
            ++i;
        if (i == data_.layerNames.size())
            data_.layerNames.emplace_back(layer);
        lastLayerIndex_ = static_cast<int>(i);
        return lastLayerIndex_;
    }

    void CloseLayerRecord()
    {
        if (layerOpen_ && !layerName_.empty()) {
            const int magnitude = layerColour_ == std::numeric_limits<int>::min() ? 0 : std::abs(layerColour_);
            const int colour = (magnitude >= 1 && magnitude <= 255) ? magnitude : kDxfDefaultColour;
            data_.layers.push_back({std::string(layerName_), colour});
        }
        layerOpen_ = false;
        layerName_ = {};
        layerColour_ = kDxfDefaultColour;
    }

    void ResetRecordFields()
    {
        xGiven_ = yGiven_ = false;
        x_ = y_ = z_ = 0.0;
        pointLayer_ = kDxfDefaultLayer;
        vertexFlags_ = 0;
        extrusion_ = {};
        start_ = {};
        end_ = {};
        startYGiven_ = endYGiven_ = false;
        lineLayer_ = kDxfDefaultLayer;
        lwElevation_ = 0.0;
        pendingX_ = 0.0;
        hasPendingX_ = false;
        lwClosed_ = false;
        lwLayer_ = kDxfDefaultLayer;
    }

    void ResetPolylineFields()
    {
        polyLayer_ = kDxfDefaultLayer;
        polyClosed_ = false;
        polyPlanar_ = true;
        polyElevation_ = 0.0;
        polyExtrusion_ = {};
    }

    DxfData& data_;
    Section section_ = Section::None;
    Record record_ = Record::None;

    // The record being read. An entity without a layer group is on layer "0".
    // Layer names are views of the file's bytes, which outlive the reading:
    // they become text of their own only in the entities kept.
    bool xGiven_ = false, yGiven_ = false;
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
    bool isInsert_ = false;
    std::string_view pointLayer_{kDxfDefaultLayer}; // also the layer of a VERTEX
    int vertexFlags_ = 0;
    DxfExtrusion extrusion_; // of an INSERT or LWPOLYLINE
    LineEnd start_, end_;
    bool startYGiven_ = false, endYGiven_ = false;
    std::string_view lineLayer_{kDxfDefaultLayer};
    double lwElevation_ = 0.0;
    double pendingX_ = 0.0;
    bool hasPendingX_ = false;
    bool lwClosed_ = false;
    std::string_view lwLayer_{kDxfDefaultLayer};

    // The open polyline (LWPOLYLINE vertices, or a POLYLINE's VERTEX records)
    // and the POLYLINE's own fields.
    std::vector<DxfVertex> open_;
    std::string_view polyLayer_{kDxfDefaultLayer};
    bool polyClosed_ = false;
    bool polyPlanar_ = true;
    double polyElevation_ = 0.0;
    DxfExtrusion polyExtrusion_;

    // The open LAYER table record.
    bool layerOpen_ = false;
    std::string_view layerName_;
    int layerColour_ = kDxfDefaultColour;

    // The entity layer found last in DxfData::layerNames (entities come in
    // runs on one layer); -1 before the first.
    int lastLayerIndex_ = -1;
};

} // namespace

bool DxfData::ReadDxf(const std::string& utf8Path)
{
    ClearDxf();
    std::string bytes;
    if (!Core::ReadWholeFile(utf8Path, bytes))
        return false;
    ReadDxfBytes(bytes);
    return true;
}

void DxfData::ReadDxfBytes(std::string_view bytes)
{
    ClearDxf();
    DxfParser(*this).Read(bytes);
}

DxfVertexStore::DxfVertexStore(std::size_t bytes) : block(new std::byte[bytes]), resource(block.get(), bytes)
{
    // Filled from the start as the file is read; the rest is never touched.
    Platform::AdviseLargePages(block.get(), bytes);
}

DxfData& DxfData::operator=(const DxfData& other)
{
    if (this != &other) {
        DxfData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DxfData& DxfData::operator=(DxfData&& other) noexcept
{
    entities = std::move(other.entities);
    vertices = std::move(other.vertices);
    layerNames = std::move(other.layerNames);
    layers = std::move(other.layers);
    vertexStore = std::move(other.vertexStore);
    return *this;
}

void DxfData::ClearDxf()
{
    entities.clear();
    vertices.clear();
    layerNames.clear();
    layers.clear();
    vertexStore.reset();
}

int DxfData::LayerColourOf(const std::string& name) const
{
    for (const DxfLayer& layer : layers)
        if (layer.name == name)
            return layer.colour;
    return kDxfDefaultColour;
}

} // namespace TRN
