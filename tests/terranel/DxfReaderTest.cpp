// The DXF reader's rules on small hand-written files: the layer table, the entity
// kinds and their dropped records, polyline elevations, closing and vertex
// flags, layers, number reading, object coordinates, and the file as a whole.
#include "../support/ScratchFolder.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/ObjectCoordinates.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

using TRN::DxfData;

// "code\nvalue\n" for each pair of texts.
std::string Pairs(std::initializer_list<const char*> items)
{
    std::string text;
    for (const char* item : items)
        text += std::string(item) + "\n";
    return text;
}

std::string InSection(const char* name, const std::string& body)
{
    return Pairs({"0", "SECTION", "2", name}) + body + Pairs({"0", "ENDSEC"});
}

DxfData Read(const std::string& text)
{
    DxfData data;
    data.ReadDxfBytes(text);
    return data;
}

DxfData ReadEntities(const std::string& body)
{
    return Read(InSection("ENTITIES", body) + Pairs({"0", "EOF"}));
}

struct Xyz {
    double x, y, z;
};

void ExpectVertices(const TRN::DxfEntity& e, const std::vector<Xyz>& want)
{
    ASSERT_EQ(e.vertices.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(e.vertices[i].x, want[i].x) << "vertex " << i;
        EXPECT_DOUBLE_EQ(e.vertices[i].y, want[i].y) << "vertex " << i;
        EXPECT_DOUBLE_EQ(e.vertices[i].z, want[i].z) << "vertex " << i;
    }
}

std::string LayerRow(const char* name, const char* colour)
{
    std::string row = Pairs({"0", "LAYER"});
    if (name)
        row += Pairs({"2", name});
    if (colour)
        row += Pairs({"62", colour});
    return row;
}

TEST(DxfReader, LayerTableRowsAndColours)
{
    const std::string tables =
        InSection("TABLES", Pairs({"0", "TABLE", "2", "LAYER", "70", "6"}) + LayerRow("Off", "-3") +
                                LayerRow("Zero", "0") + LayerRow("Big", "256") + LayerRow("None", nullptr) +
                                LayerRow(nullptr, "5") + LayerRow("Twice", "4") + LayerRow("Twice", "9") +
                                LayerRow("Max", "255") + Pairs({"0", "ENDTAB"}));
    const DxfData data = Read(tables + Pairs({"0", "EOF"}));
    const std::vector<std::pair<std::string, int>> want = {{"Off", 3},   {"Zero", 7},  {"Big", 7},  {"None", 7},
                                                           {"Twice", 4}, {"Twice", 9}, {"Max", 255}};
    ASSERT_EQ(data.layers.size(), want.size()); // the table header and the row without a name are no rows
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(data.layers[i].name, want[i].first);
        EXPECT_EQ(data.layers[i].colour, want[i].second) << want[i].first;
    }
    EXPECT_EQ(data.LayerColourOf("Twice"), 4);
    EXPECT_EQ(data.LayerColourOf("Off"), 3);
    EXPECT_EQ(data.LayerColourOf("off"), 7); // names compare case-sensitively
    EXPECT_EQ(data.LayerColourOf("Missing"), 7);
    EXPECT_TRUE(data.entities.empty());
}

TEST(DxfReader, KindsAndRecordsWithoutTheirCoordinates)
{
    const std::string blocks = InSection(
        "BLOCKS", Pairs({"0", "BLOCK", "2", "B", "0", "POINT", "8", "inside", "10", "1", "20", "1", "0", "ENDBLK"}));
    const std::string entities =
        InSection("ENTITIES", Pairs({"0",    "POINT",  "8",  "P",  "10", "1.5", "20",   "2.5", "30", "3.5", // kept
                                     "0",    "POINT",  "8",  "P",  "10", "1",   "30",   "2", // no 20: dropped
                                     "0",    "INSERT", "8",  "S",  "2",  "B",   "10",   "7",   "20", "8",   "30",
                                     "9",    "41",     "3",  "50", "45", "0",   "LINE", "8",   "L",  "10",  "0",
                                     "20",   "0",      "30", "1",  "11", "4",   "21",   "5",   "31", "6",   "0",
                                     "LINE", "8",      "L",  "10", "0",  "20",  "0",    "11",  "4", // no 21: dropped
                                     "0",    "TEXT",   "8",  "T",  "10", "5",   "20",   "5",        // not a kind read
                                     "0",    "CIRCLE", "8",  "T",  "10", "5",   "20",   "5",   "40", "1"}));
    const DxfData data = Read(blocks + entities + Pairs({"0", "EOF"}));
    ASSERT_EQ(data.entities.size(), 3u);
    EXPECT_EQ(data.entities[0].kind, TRN::kDxfPoint);
    ExpectVertices(data.entities[0], {{1.5, 2.5, 3.5}});
    EXPECT_EQ(data.entities[1].kind, TRN::kDxfSymbol);
    ExpectVertices(data.entities[1], {{7, 8, 9}}); // the insertion point only: no scale, no turn, no block
    EXPECT_EQ(data.entities[2].kind, TRN::kDxfLine);
    ExpectVertices(data.entities[2], {{0, 0, 1}, {4, 5, 6}});
    EXPECT_EQ(data.layerNames, (std::vector<std::string>{"P", "S", "L"}));
    EXPECT_EQ(data.vertices.size(), 4u);
}

// A POLYLINE with flags `flags` and elevation `elevation`, then VERTEX records of
// (x, y, z, vertex flags), then SEQEND.
std::string Polyline(const char* flags, const char* elevation, const std::vector<std::vector<const char*>>& vertices)
{
    std::string text =
        Pairs({"0", "POLYLINE", "8", "PL", "66", "1", "10", "0", "20", "0", "30", elevation, "70", flags});
    for (const auto& v : vertices) {
        text += Pairs({"0", "VERTEX", "8", "PL", "10", v[0], "20", v[1], "30", v[2]});
        if (v.size() > 3)
            text += Pairs({"70", v[3]});
    }
    return text + Pairs({"0", "SEQEND"});
}

TEST(DxfReader, PolylineElevationClosingAndVertexFlags)
{
    struct Case {
        const char* what;
        std::string body;
        std::vector<Xyz> want; // empty: nothing kept
    };
    const std::vector<Case> cases = {
        {"2D: elevation fills z 0",
         Polyline("0", "12.5", {{"0", "0", "0"}, {"1", "0", "3"}}),
         {{0, 0, 12.5}, {1, 0, 3}}},
        {"3D: z 0 stays", Polyline("8", "12.5", {{"0", "0", "0"}, {"1", "0", "3"}}), {{0, 0, 0}, {1, 0, 3}}},
        {"closed ring",
         Polyline("1", "0", {{"0", "0", "1"}, {"1", "0", "2"}, {"1", "1", "3"}}),
         {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 0, 1}}},
        {"closed, already closed in x and y",
         Polyline("1", "0", {{"0", "0", "1"}, {"1", "0", "2"}, {"0", "0", "5"}}),
         {{0, 0, 1}, {1, 0, 2}, {0, 0, 5}}},
        {"closed two-vertex stays open",
         Polyline("1", "0", {{"0", "0", "1"}, {"1", "0", "2"}}),
         {{0, 0, 1}, {1, 0, 2}}},
        {"closed with mesh flag 16",
         Polyline("17", "0", {{"0", "0", "1"}, {"1", "0", "2"}, {"1", "1", "3"}}),
         {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}},
        {"closed with polyface flag 64",
         Polyline("65", "0", {{"0", "0", "1"}, {"1", "0", "2"}, {"1", "1", "3"}}),
         {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}},
        {"vertex flags 16 and 128 skipped, 192 kept",
         Polyline("64", "0",
                  {{"0", "0", "1", "192"}, {"9", "9", "9", "16"}, {"8", "8", "8", "128"}, {"1", "0", "2", "192"}}),
         {{0, 0, 1}, {1, 0, 2}}},
        {"one vertex: nothing", Polyline("0", "0", {{"0", "0", "1"}}), {}},
        {"vertex without 20 dropped",
         Polyline("8", "0", {{"0", "0", "1"}, {"5", "", "5"}, {"1", "0", "2"}}),
         {{0, 0, 1}, {1, 0, 2}}},
        {"no SEQEND: placed at the next record",
         Pairs({"0",      "POLYLINE", "70", "8",  "0", "VERTEX", "10", "1", "20",    "2",  "30", "3",  "0",
                "VERTEX", "10",       "4",  "20", "5", "30",     "6",  "0", "POINT", "10", "0",  "20", "0"}),
         {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DxfData data = ReadEntities(c.body);
        if (c.want.empty()) {
            EXPECT_TRUE(data.entities.empty());
            continue;
        }
        ASSERT_GE(data.entities.size(), 1u);
        EXPECT_EQ(data.entities[0].kind, TRN::kDxfPolyline);
        ExpectVertices(data.entities[0], c.want);
    }
}

TEST(DxfReader, LwPolylineElevationAndClosing)
{
    const DxfData data = ReadEntities(
        Pairs({"0",          "LWPOLYLINE", "8",  "E",  "90", "3",  "70",         "0",  "10", "0",  "20", "0",  "38",
               "4.5",        "10",         "1",  "20", "0",  "10", "1",          "20", "1", // 38 after a vertex
               "0",          "LWPOLYLINE", "70", "1",  "38", "2",  "10",         "0",  "20", "0",  "10", "3",  "20",
               "0",          "10",         "3",  "20", "3",  "0",  "LWPOLYLINE", "70", "1",  "10", "0",  "20", "0",
               "10",         "3",          "20", "0",  "10", "3",  "20",         "3",  "10", "0",  "20", "0",  "0",
               "LWPOLYLINE", "10",         "5",  "20", "5",  "20", "6",          "10", "7", // 20 without 10; a lone 10
               "0",          "LWPOLYLINE", "10", "5",  "20", "5",  "10",         "6",  "20", "6"}));
    ASSERT_EQ(data.entities.size(), 4u);
    ExpectVertices(data.entities[0], {{0, 0, 0}, {1, 0, 4.5}, {1, 1, 4.5}});
    ExpectVertices(data.entities[1], {{0, 0, 2}, {3, 0, 2}, {3, 3, 2}, {0, 0, 2}});
    ExpectVertices(data.entities[2], {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 0, 0}});
    ExpectVertices(data.entities[3], {{5, 5, 0}, {6, 6, 0}}); // the one-vertex polyline before it is not kept
}

TEST(DxfReader, LayersOfEntitiesAndVertices)
{
    const DxfData data = ReadEntities(Pairs(
        {"0", "POINT",    "10", "1",     "20", "2",               // no layer group: layer "0"
         "0", "POINT",    "8",  "",      "10", "1",    "20", "2", // an empty value is ignored
         "0", "LINE",     "8",  "Edge",  "10", "0",    "20", "0",      "11", "1", "21", "1",
         "0", "POLYLINE", "8",  "Ridge", "70", "8",    "0",  "VERTEX", "10", "0", "20", "0", // the POLYLINE's layer
         "0", "VERTEX",   "8",  "Other", "10", "1",    "20", "1",                            // moves the polyline
         "0", "SEQEND",   "0",  "POINT", "8",  "Edge", "10", "5",      "20", "5"}));
    ASSERT_EQ(data.entities.size(), 5u);
    EXPECT_EQ(data.entities[0].layer, "0");
    EXPECT_EQ(data.entities[0].layerIndex, 0);
    EXPECT_EQ(data.entities[0].vertices[0].layer, "0");
    EXPECT_EQ(data.entities[1].layer, "0");
    EXPECT_EQ(data.entities[2].layer, "Edge");
    EXPECT_EQ(data.entities[3].layer, "Other");
    EXPECT_EQ(data.entities[3].vertices[0].layer, "Ridge");
    EXPECT_EQ(data.entities[3].vertices[1].layer, "Other");
    EXPECT_EQ(data.entities[4].layerIndex, 1);
    EXPECT_EQ(data.layerNames, (std::vector<std::string>{"0", "Edge", "Other"}));
}

TEST(DxfReader, NumbersAsWritten)
{
    struct Case {
        const char* text;
        double x;
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {"+1.5", 1.5},
        {"-0.25", -0.25},
        {"672500.", 672500.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {"1,5", 1.0},
        {"7 m", 7.0},
        {"abc", 0.0},
        {"+-1", 0.0},
        {"--1", 0.0},
        {"0x10", 0.0},
        {"1e999", 0.0},
        {"-1e999", 0.0},
        // Not finite: read as unreadable numbers, never stored.
        {"nan", 0.0},
        {"NaN", 0.0},
        {"inf", 0.0},
        {"-inf", 0.0},
        {"Infinity", 0.0},
        {"nan(123)", 0.0},
        {"1e308", 1e308},
    };
    for (const Case& c : cases) {
        const DxfData data = ReadEntities(Pairs({"0", "POINT", "10", c.text, "20", c.text, "30", c.text}));
        ASSERT_EQ(data.entities.size(), 1u) << c.text; // an unreadable number still gives the coordinate
        const TRN::DxfVertex& v = data.entities[0].vertices[0];
        EXPECT_EQ(v.x, c.x) << c.text;
        EXPECT_EQ(v.y, c.x) << c.text;
        EXPECT_EQ(v.z, c.x) << c.text;
    }
    // A non-finite extrusion or elevation is unreadable too: nothing non-finite
    // reaches a coordinate.
    const DxfData data = ReadEntities(Pairs({"0", "LWPOLYLINE", "38", "inf", "210", "nan", "220", "0", "230", "1e999",
                                             "10", "1", "20", "2", "10", "3", "20", "4"}));
    ASSERT_EQ(data.entities.size(), 1u);
    for (const TRN::DxfVertex& v : data.entities[0].vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// Decimals of every shape a survey writes, and some it doesn't, read to the
// same double as the library's full reading, bit for bit: up to 17 digits,
// leading zeros, the point anywhere or left out, either sign, an exponent.
TEST(DxfReader, NumbersReadAsTheFullReadingReadsThem)
{
    std::mt19937_64 random(17);
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.",
                                      "-.0",
                                      "9007199254740993",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "999999999999999.9",
                                      "-99999.99999",
                                      "00000000000000012.5",
                                      "0.1",
                                      "0.3",
                                      "2.675",
                                      "1.5e2"};
    for (int k = 0; k < 3000; ++k) {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string text = random() % 3 == 0 ? "-" : "";
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1; // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (point == digits)
            text += '.';
        if (random() % 10 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
        texts.push_back(text);
    }
    std::string body;
    for (const std::string& text : texts)
        body += Pairs({"0", "POINT", "10", text.c_str(), "20", "0"});
    const DxfData data = ReadEntities(body);
    ASSERT_EQ(data.entities.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        double want = 0.0;
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), want);
        const double got = data.entities[i].vertices[0].x;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << texts[i];
    }
}

// Lines of every length from 1 to 40 bytes, around the 16 bytes the reader
// looks through at once, the last of the file without its line feed.
TEST(DxfReader, LinesOfEveryLength)
{
    for (std::size_t width = 1; width <= 40; ++width) {
        const std::string layer(width, 'L');
        std::string x = "7";
        x.resize(width, ' ');
        const std::string code = std::string(width - 1, ' ') + "8";
        const DxfData data = Read(Pairs({"0", "SECTION", "2", "ENTITIES", "0", "POINT", code.c_str(), layer.c_str(),
                                         "10", x.c_str(), "20", "2", "0", "POINT", "10", "3", "20"}) +
                                  std::string(width - 1, ' ') + "4");
        ASSERT_EQ(data.entities.size(), 2u) << width;
        EXPECT_EQ(data.entities[0].layer, layer) << width;
        ExpectVertices(data.entities[0], {{7, 2, 0}});
        ExpectVertices(data.entities[1], {{3, 4, 0}});
    }
}

TEST(DxfReader, GroupCodesAndWhiteSpace)
{
    struct Case {
        const char* code;
        double z; // 0 when the flags 8 (3D) were read, 5 (the elevation) when not
    };
    // A POLYLINE with elevation 5 whose flags 8 have their code line written in
    // various ways. "7 0" is code 7 (ignored); "x70" is code 0, a record start
    // that ends the POLYLINE, whose vertices then form a polyline of their own
    // without its elevation.
    const Case cases[] = {{"70", 0},  {"  70  ", 0}, {"\t70\r", 0}, {"+70", 0}, {"70abc", 0},
                          {"7 0", 5}, {"x70", 0},    {"-70", 5},    {"+-70", 0}};
    for (const Case& c : cases) {
        const std::string text =
            InSection("ENTITIES", Pairs({"0", "POLYLINE", "30", "5", c.code, "8", "0", "VERTEX", "10", "1", "20", "1",
                                         "0", "VERTEX",   "10", "2", "20",   "2", "0", "SEQEND"}));
        const DxfData data = Read(text);
        ASSERT_EQ(data.entities.size(), 1u) << c.code;
        EXPECT_EQ(data.entities[0].vertices[0].z, c.z) << c.code;
    }
    // Carriage returns, tabs and spaces around codes and values; a code line that
    // is not a number, or is out of range, counts as code 0.
    const DxfData data =
        Read("  0\r\nSECTION \r\n  2\r\n\tENTITIES\t\r\nzero\r\nPOINT\r\n 8\r\n  Pts  \r\n10\r\n 1.5 "
             "\r\n20\r\n2.5\r\n99999999999\r\nPOINT\r\n10\r\n3\r\n20\r\n4\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    ASSERT_EQ(data.entities.size(), 2u);
    EXPECT_EQ(data.entities[0].layer, "Pts");
    ExpectVertices(data.entities[0], {{1.5, 2.5, 0}});
    ExpectVertices(data.entities[1], {{3, 4, 0}});
}

TEST(DxfReader, SectionsAndTheEndOfTheFile)
{
    const std::string point = Pairs({"0", "POINT", "10", "1", "20", "2"});
    struct Case {
        const char* what;
        std::string text;
        std::size_t entities;
    };
    const std::vector<Case> cases = {
        {"empty file", "", 0},
        {"no ENTITIES section", InSection("HEADER", Pairs({"9", "$ACADVER", "1", "AC1009"})) + Pairs({"0", "EOF"}), 0},
        {"entities after ENDSEC", InSection("ENTITIES", point) + point, 1},
        {"an unknown section", InSection("THINGS", point), 0},
        {"after EOF", InSection("ENTITIES", point) + Pairs({"0", "EOF"}) + InSection("ENTITIES", point), 1},
        {"after ENDDXF", Pairs({"0", "SECTION", "2", "ENTITIES"}) + point + Pairs({"0", "ENDDXF"}) + point, 1},
        {"ends inside a record", Pairs({"0", "SECTION", "2", "ENTITIES"}) + point + "0\nPOINT\n10\n5\n20", 1},
        {"ends after a record", Pairs({"0", "SECTION", "2", "ENTITIES"}) + point + "0\nPOINT\n10\n5\n20\n6", 2},
        {"polyline cut off",
         Pairs({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "0", "VERTEX", "10", "1", "20", "1", "0", "VERTEX",
                "10", "2", "20", "2"}),
         1},
        {"binary file", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\n0\nSECTION\n2\nENTITIES\n" + point, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text).entities.size(), c.entities) << c.what;
}

// Planar entities in object coordinates, small enough to check by hand: the
// mirrored plane (0, 0, -1) takes (x, y, z) to (-x, y, -z). Tilted planes are
// checked against the reference reader (DxfOracleTest).
TEST(DxfReader, ObjectCoordinatesOfPlanarEntities)
{
    const DxfData data = ReadEntities(Pairs({
        "0", "LWPOLYLINE", "38", "2", "10", "1", "20", "2", "10", "3", "20", "4", "210", "0", "220", "0", "230", "-1",
        "0", "INSERT", "10", "5", "20", "6", "30", "7", "210", "0", "220", "0", "230", "-1", "0", "POLYLINE", "30",
        "1.5", "70", "1", "210", "0", "220", "0", "230", "-1", "0", "VERTEX", "10", "1", "20", "0", "0", "VERTEX", "10",
        "2", "20", "0", "0", "VERTEX", "10", "2", "20", "2", "0", "SEQEND", "0", "POLYLINE", "70", "8", "210", "0",
        "220", "0", "230", "-1", // 3D: world coordinates
        "0", "VERTEX", "10", "1", "20", "2", "30", "3", "0", "VERTEX", "10", "4", "20", "5", "30", "6", "0", "SEQEND",
        "0", "POINT", "10", "1", "20", "2", "30", "3", "210", "0", "220", "0", "230", "-1", // world
                                                                                            // coordinates
        "0", "LINE", "10", "1", "20", "2", "11", "3", "21", "4", "210", "0", "220", "0", "230", "-1", "0", "INSERT",
        "10", "5", "20", "6", "30", "7", "210", "0", "220", "0", "230", "0", // no plane: world
        "0", "INSERT", "10", "5", "20", "6", "30", "7", "230",
        "3", // (0, 0, 3) is world Z
    }));
    ASSERT_EQ(data.entities.size(), 8u);
    ExpectVertices(data.entities[0], {{-1, 2, -2}, {-3, 4, -2}});
    ExpectVertices(data.entities[1], {{-5, 6, -7}});
    ExpectVertices(data.entities[2], {{-1, 0, -1.5}, {-2, 0, -1.5}, {-2, 2, -1.5}, {-1, 0, -1.5}});
    ExpectVertices(data.entities[3], {{1, 2, 3}, {4, 5, 6}});
    ExpectVertices(data.entities[4], {{1, 2, 3}});
    ExpectVertices(data.entities[5], {{1, 2, 0}, {3, 4, 0}});
    ExpectVertices(data.entities[6], {{5, 6, 7}});
    ExpectVertices(data.entities[7], {{5, 6, 7}});
    // The flat list holds the world coordinates too.
    EXPECT_DOUBLE_EQ(data.vertices[0].x, -1.0);
}

// The arbitrary-axis rule on the axes, where the frame can be worked out by hand.
TEST(ObjectCoordinates, FramesOfTheAxes)
{
    struct Case {
        TRN::DxfExtrusion n;
        Xyz world; // of the object point (1, 2, 3)
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 2, 3}},     {{0, 0, 2}, {1, 2, 3}}, // only the direction counts
        {{0, 0, -1}, {-1, 2, -3}},                          // mirrored
        {{1, 0, 0}, {3, 1, 2}},                             // object X along world Y, object Y along world Z
        {{1e200, 0, 0}, {3, 1, 2}},                         // a long vector is still a direction
        {{0, 1, 0}, {-1, 3, 2}},    {{0, 0, 0}, {1, 2, 3}}, // no direction: world coordinates
    };
    for (const Case& c : cases) {
        double x = 1, y = 2, z = 3;
        TRN::ObjectToWorld(c.n, x, y, z);
        EXPECT_NEAR(x, c.world.x, 1e-15) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_NEAR(y, c.world.y, 1e-15) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_NEAR(z, c.world.z, 1e-15) << c.n.x << " " << c.n.y << " " << c.n.z;
    }
}

TEST(DxfReader, FilesOnDisk)
{
    TestSupport::ScratchFolder folder;
    const std::filesystem::path path = folder / std::filesystem::path(u8"Höhen Ü 測点.dxf");
    {
        std::ofstream out(path, std::ios::binary);
        out << InSection("ENTITIES", Pairs({"0", "POINT", "8", "A", "10", "1", "20", "2"})) << "0\nEOF\n";
    }
    DxfData data;
    ASSERT_TRUE(data.ReadDxf(reinterpret_cast<const char*>(path.u8string().c_str())));
    ASSERT_EQ(data.entities.size(), 1u);
    data.layers.push_back({"left over", 1});

    // A second file replaces the first; a file that can't be read leaves nothing.
    const std::filesystem::path empty = folder / "empty.dxf";
    std::ofstream(empty).close();
    EXPECT_TRUE(data.ReadDxf(empty.string()));
    EXPECT_TRUE(data.entities.empty() && data.layers.empty() && data.layerNames.empty() && data.vertices.empty());

    ASSERT_TRUE(data.ReadDxf(reinterpret_cast<const char*>(path.u8string().c_str())));
    EXPECT_FALSE(data.ReadDxf((folder / "missing.dxf").string()));
    EXPECT_TRUE(data.entities.empty() && data.vertices.empty() && data.layerNames.empty());
    EXPECT_FALSE(data.ReadDxf(folder.Path().string())); // a folder is not a file

    ASSERT_TRUE(data.ReadDxf(reinterpret_cast<const char*>(path.u8string().c_str())));
    data.ClearDxf();
    EXPECT_TRUE(data.entities.empty() && data.vertices.empty() && data.layerNames.empty());
}

} // namespace
