#pragma once
// The Terranel dialog's tests in the stand-in host: the surveys they open, the
// dialog's item numbers, and the fixture that runs the dialog modally, its
// steps acting on it as a user would.
#include "host/api/AddOnApi.hpp"
#include "host/api/Preferences.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/TerranelDialog.hpp"
#include "terranel/TerranelSettings.hpp"
#include "terranel/ViewTransform.hpp"
#include "tests/shell/DrawRecorder.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/ModalSteps.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

namespace TRN::DialogTests {

using ::testing::HasSubstr;
using ::testing::StartsWith;

inline constexpr const char* kMinus = "\xE2\x88\x92";
inline constexpr std::time_t kNow = 1751635500; // the fixed clock of every run

// A DXF file of points, lines and polylines, written as a surveyor's program
// would: ENTITIES only, one layer per group of entities.
class DxfText {
public:
    DxfText() { body_.precision(12); }
    DxfText& Point(const std::string& layer, double x, double y, double z)
    {
        body_ << "0\nPOINT\n8\n" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n" << z << "\n";
        return *this;
    }
    DxfText& Line(const std::string& layer, double x0, double y0, double z0, double x1, double y1, double z1)
    {
        body_ << "0\nLINE\n8\n"
              << layer << "\n10\n"
              << x0 << "\n20\n"
              << y0 << "\n30\n"
              << z0 << "\n11\n"
              << x1 << "\n21\n"
              << y1 << "\n31\n"
              << z1 << "\n";
        return *this;
    }
    std::string Text() const { return "0\nSECTION\n2\nENTITIES\n" + body_.str() + "0\nENDSEC\n0\nEOF\n"; }

private:
    std::ostringstream body_;
};

// Five points on layer GROUND in a 10 m square from (x0, y0) and a line on
// BREAK across it; the seven points' mean is (x0 + 5, y0 + 5, 82 / 7).
inline std::string SurveyAt(double x0, double y0)
{
    DxfText dxf;
    dxf.Point("GROUND", x0, y0, 10).Point("GROUND", x0 + 10, y0, 11).Point("GROUND", x0 + 10, y0 + 10, 12);
    dxf.Point("GROUND", x0, y0 + 10, 11.5).Point("GROUND", x0 + 5, y0 + 5, 13);
    dxf.Line("BREAK", x0 + 2, y0 + 2, 12, x0 + 8, y0 + 8, 12.5);
    return dxf.Text();
}

// Five points on layer GROUND round (1000, 2000) and a ridge line on BREAK.
inline std::string SmallSurvey()
{
    return SurveyAt(1000, 2000);
}

// Five points of GROUND, all at height z.
inline std::string FlatSurvey(double z)
{
    DxfText dxf;
    dxf.Point("GROUND", 0, 0, z).Point("GROUND", 10, 0, z).Point("GROUND", 10, 10, z);
    dxf.Point("GROUND", 0, 10, z).Point("GROUND", 5, 5, z);
    return dxf.Text();
}

inline double Degrees(double d)
{
    return d * std::numbers::pi / 180.0;
}

inline void PlaceSurveyPoint(double northDegrees, double easting, double northing, double elevation)
{
    HostSim::ProjectGeolocation& geo = HostSim::TheHost().project.geolocation;
    geo.projectNorth = Degrees(northDegrees);
    geo.surveyPoint.eastings = easting;
    geo.surveyPoint.northings = northing;
    geo.surveyPoint.elevation = elevation;
}

enum Item : std::int16_t {
    kGenerate = 1,
    kClose = 2,
    kFileCard = 4,
    kOpen = 5,
    kRecent = 6,
    kShowPoints = 9,
    kShowLines = 10,
    kSelectAll = 12,
    kDeselectAll = 13,
    kLayers = 14,
    kSwapXY = 16,
    kIgnoreZeroZ = 17,
    kAutomatic = 20,
    kOffset = 21,
    kSurveyPoint = 22,
    kOffsetX = 24,
    kOffsetY = 27,
    kOffsetZ = 30,
    kFieldError = 32,
    kPlacementHint = 33,
    kPreviewTop = 37,
    kPreview3D = 38,
    kMessage = 40,
    kTopZoomOut = 44,
    kTopZoomIn = 45,
    kTrimEdgeValue = 57,
    kPickOrigin = 61,
};

class TerranelDialogTest : public ::testing::Test {
protected:
    TestSupport::ScratchEventLog log;
    TestSupport::ScratchFolder surveys;
    TestSupport::FixedWallClock clock{kNow};

    void SetUp() override
    {
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
        ResetSettingsForTesting();
    }
    void TearDown() override
    {
        HostSim::TheHost().modalUser = {};
        HostApi::SetHostTable(nullptr);
        ResetSettingsForTesting();
    }

    // A fresh host and no settings file, for each case of a table.
    void StartAfresh()
    {
        std::filesystem::remove(SettingsPath());
        SetUp();
    }

    std::string Survey(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = surveys / name;
        TestSupport::WriteAll(path, text);
        return path.string();
    }

    using Step = std::function<void(TerranelDialog&)>;
    // Opens the dialog on `path` and lets `steps` act on it one after the
    // other; a dialog still open after the last is cancelled. True when it
    // closed with Accept.
    static bool Run(const std::string& path, std::vector<Step> steps, std::string* resultText = nullptr)
    {
        TerranelDialog dialog(Settings(), path);
        const bool accepted = TestSupport::PlayModalSteps(dialog, steps);
        if (resultText != nullptr)
            *resultText = dialog.ResultText();
        return accepted;
    }
    // Ends a run without a failure for an open dialog.
    static Step CloseIt()
    {
        return [](TerranelDialog& d) { EXPECT_EQ(DGHost::Click(d, kClose), ""); };
    }

    static DGHost::ItemState& At(TerranelDialog& d, std::int16_t item) { return *DGHost::FindItem(d, item); }
    static std::string Text(TerranelDialog& d, std::int16_t item) { return At(d, item).text.ToUtf8(); }
    // The message card's kind and text; a Done text is compared by its start,
    // the part before the advice.
    static void ExpectMessage(TerranelDialog& d, MessageKind kind, const std::string& text)
    {
        EXPECT_EQ(d.ShownMessageKind(), kind);
        if (kind == MessageKind::Done) {
            EXPECT_THAT(d.MessageTextUtf8(), StartsWith(text));
        } else {
            EXPECT_EQ(d.MessageTextUtf8(), text);
        }
    }
    static void Type(TerranelDialog& d, std::int16_t item, const std::string& text)
    {
        EXPECT_EQ(DGHost::TypeText(d, item, text), "");
    }
};

} // namespace TRN::DialogTests
