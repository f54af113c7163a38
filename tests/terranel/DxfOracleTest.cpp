// The reader against the reference reading of every DXF file in data/: files
// written by CAD programs, a survey device, other readers' test suites, ezdxf
// fixtures of our own (make_fixtures.py), binary, truncated and hostile files.
// data/oracle/<file>.json holds what ezdxf reads from each (make_oracle.py, with
// the reader's deliberate differences applied and named in its "notes").
#include "core/FileIO.hpp"
#include "core/Json.hpp"
#include "terranel/DxfData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::JsonValue;

const fs::path kData = TALVERO_TEST_DATA;

std::string Slurp(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(Core::ReadWholeFile(path.string(), text)) << path;
    return text;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The name of an oracle entry: "<key>" as text or "<key>Hex" as hex bytes,
// given back as hex so that both compare the same way.
std::string NameHex(const JsonValue& entry, const std::string& key)
{
    if (const JsonValue* text = Core::FindMember(entry, key))
        return Hex(text->text);
    if (const JsonValue* hex = Core::FindMember(entry, key + "Hex"))
        return hex->text;
    ADD_FAILURE() << "oracle entry without " << key;
    return {};
}

bool HasNote(const JsonValue& oracle, const std::string& note)
{
    const JsonValue* notes = Core::FindMember(oracle, "notes");
    return notes &&
           std::any_of(notes->items.begin(), notes->items.end(), [&](const JsonValue& n) { return n.text == note; });
}

void ExpectNear(double ours, double expected, const std::string& where)
{
    EXPECT_NEAR(ours, expected, 1e-8 + 1e-12 * std::fabs(expected)) << where;
}

std::vector<fs::path> OracleFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kData / "oracle"))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void CompareWithOracle(const TRN::DxfData& data, const JsonValue& oracle)
{
    const JsonValue& entities = *Core::FindMember(oracle, "entities");
    ASSERT_EQ(data.entities.size(), entities.items.size());
    for (std::size_t i = 0; i < entities.items.size(); ++i) {
        const JsonValue& want = entities.items[i];
        const TRN::DxfEntity& got = data.entities[i];
        const std::string where = "entity " + std::to_string(i);
        EXPECT_EQ(got.kind, static_cast<int>(Core::FindMember(want, "kind")->number)) << where;
        EXPECT_EQ(Hex(got.layer), NameHex(want, "layer")) << where;
        const JsonValue& vertices = *Core::FindMember(want, "vertices");
        ASSERT_EQ(got.vertices.size(), vertices.items.size()) << where;
        const JsonValue* vertexLayers = Core::FindMember(want, "vertexLayers");
        for (std::size_t k = 0; k < vertices.items.size(); ++k) {
            const JsonValue& xyz = vertices.items[k];
            const TRN::DxfVertex& v = got.vertices[k];
            const std::string at = where + " vertex " + std::to_string(k);
            ExpectNear(v.x, xyz.items[0].number, at + " x");
            ExpectNear(v.y, xyz.items[1].number, at + " y");
            ExpectNear(v.z, xyz.items[2].number, at + " z");
            EXPECT_EQ(Hex(v.layer), vertexLayers ? NameHex(vertexLayers->items[k], "layer") : Hex(got.layer)) << at;
        }
    }

    const JsonValue& names = *Core::FindMember(oracle, "layerNames");
    ASSERT_EQ(data.layerNames.size(), names.items.size());
    for (std::size_t i = 0; i < names.items.size(); ++i)
        EXPECT_EQ(Hex(data.layerNames[i]), NameHex(names.items[i], "name")) << "layer name " << i;

    const JsonValue& layers = *Core::FindMember(oracle, "layers");
    ASSERT_EQ(data.layers.size(), layers.items.size());
    for (std::size_t i = 0; i < layers.items.size(); ++i) {
        EXPECT_EQ(Hex(data.layers[i].name), NameHex(layers.items[i], "name")) << "table row " << i;
        EXPECT_EQ(data.layers[i].colour, static_cast<int>(Core::FindMember(layers.items[i], "colour")->number))
            << "table row " << i;
    }
}

// What every reading holds, whatever the file: the flat list is the entities'
// vertices, every layer index names the entity's layer, and nothing is stored
// without its vertices.
void ExpectConsistent(const TRN::DxfData& data)
{
    std::size_t flat = 0;
    for (const TRN::DxfEntity& e : data.entities) {
        ASSERT_FALSE(e.vertices.empty());
        if (e.kind == TRN::kDxfLine)
            EXPECT_EQ(e.vertices.size(), 2u);
        else if (e.kind == TRN::kDxfPolyline)
            EXPECT_GE(e.vertices.size(), 2u);
        else
            EXPECT_EQ(e.vertices.size(), 1u);
        if (e.layer.empty()) {
            EXPECT_EQ(e.layerIndex, -1);
        } else {
            ASSERT_GE(e.layerIndex, 0);
            ASSERT_LT(static_cast<std::size_t>(e.layerIndex), data.layerNames.size());
            EXPECT_EQ(data.layerNames[static_cast<std::size_t>(e.layerIndex)], e.layer);
        }
        for (const TRN::DxfVertex& v : e.vertices) {
            ASSERT_LT(flat, data.vertices.size());
            EXPECT_EQ(data.vertices[flat].x, v.x);
            EXPECT_EQ(data.vertices[flat].y, v.y);
            EXPECT_EQ(data.vertices[flat].z, v.z);
            EXPECT_EQ(data.vertices[flat].layer, v.layer);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            ++flat;
        }
    }
    EXPECT_EQ(flat, data.vertices.size());
}

TEST(DxfOracle, EveryFileReadsAsTheReferenceReaderSays)
{
    const std::vector<fs::path> files = OracleFiles();
    ASSERT_GE(files.size(), 30u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        JsonValue oracle;
        ASSERT_TRUE(Core::ParseJson(Slurp(file), oracle));
        const fs::path dxf = kData / Core::FindMember(oracle, "file")->text;
        TRN::DxfData data;
        ASSERT_TRUE(data.ReadDxf(dxf.string()));
        ExpectConsistent(data);
        if (!HasNote(oracle, "unreadable"))
            CompareWithOracle(data, oracle);
    }
}

// Files the reference reader can't load, or loads differently from this reader
// on purpose: what this reader takes from them.
TEST(DxfOracle, BinaryTruncatedAndHostileFiles)
{
    struct Case {
        const char* file;
        std::size_t entities;
        std::size_t layers;
    };
    const Case cases[] = {
        {"ezdxf_bin_dxf_r12.dxf", 0, 0},           // binary: nothing
        {"ezdxf_bin_dxf_r2000.dxf", 0, 0},         // binary: nothing
        {"gdal_insert-too-many-errors.dxf", 0, 0}, // truncated BLOCKS with missing values
        {"gdal_insert-recursive-pair.dxf", 1, 0},  // blocks inserting each other: one symbol
        {"ezdxf_R12_trash_beyond_EOF.dxf", 0, 0},  // nothing after EOF is read
        {"ezdxf_Minimal_DXF_AC1009.dxf", 0, 0},    // an empty ENTITIES section, no final line feed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TRN::DxfData data;
        ASSERT_TRUE(data.ReadDxf((kData / c.file).string()));
        EXPECT_EQ(data.entities.size(), c.entities);
        EXPECT_EQ(data.layers.size(), c.layers);
        ExpectConsistent(data);
    }
}

} // namespace
