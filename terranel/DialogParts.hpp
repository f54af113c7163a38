#pragma once
// Inside the Terranel dialog: its item objects, the working options, the file
// and its layer model, the pipeline's results, the view state and the row
// focus. Only the dialog's own sources include this.
#include "host/dg/DG.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/LayerList.hpp"
#include "terranel/LayerTable.hpp"
#include "terranel/PreparedSurvey.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/TerranelDialog.hpp"
#include "terranel/TerranelSettings.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TRN {

// Item indexes of dialog resource 31300.
namespace DialogItem {
enum : std::int16_t {
    Generate = 1,
    Close = 2,
    FileBar = 3,
    FileCard = 4,
    Open = 5,
    Recent = 6,
    LayersBar = 7,
    ShowLabel = 8,
    ShowPoints = 9,
    ShowLines = 10,
    ShowPolylines = 11,
    SelectAll = 12,
    DeselectAll = 13,
    Layers = 14,
    OptionsBar = 15,
    SwapXY = 16,
    IgnoreZeroZ = 17,
    IgnoreFarZ = 18,
    PlacementBar = 19,
    Automatic = 20,
    Offset = 21,
    SurveyPoint = 22,
    XLabel = 23,
    OffsetX = 24,
    XUnit = 25,
    YLabel = 26,
    OffsetY = 27,
    YUnit = 28,
    ZLabel = 29,
    OffsetZ = 30,
    ZUnit = 31,
    FieldError = 32,
    PlacementHint = 33,
    UnitWarning = 34,
    UnitHint = 35,
    PreviewBar = 36,
    PreviewTop = 37,
    Preview3D = 38,
    Footer = 39,
    Message = 40,
    Guide = 41,
    ShowSymbols = 42,
    TopViewLabel = 43,
    TopZoomOut = 44,
    TopZoomIn = 45,
    TopFit = 46,
    View3DLabel = 47,
    TurnLeft = 48,
    TurnRight = 49,
    ZoomOut3D = 50,
    ZoomIn3D = 51,
    Fit3D = 52,
    Display = 53,
    TrimBays = 54,
    TrimEdgeLabel = 55,
    TrimEdge = 56,
    TrimEdgeValue = 57,
    TrimAngleLabel = 58,
    TrimAngle = 59,
    TrimAngleValue = 60,
    PickOrigin = 61,
};
inline constexpr std::int16_t kLast = 61;
} // namespace DialogItem

// The survey point last picked as the origin.
struct PickedOrigin {
    bool picked = false;
    bool swapXY = false;   // the working Swap X/Y when it was picked
    std::string layerName; // UTF-8
    double x = 0.0;        // in the file's own axes
    double y = 0.0;
    double z = 0.0;
    std::string offsetX; // the texts put into the offset fields
    std::string offsetY;
    std::string offsetZ;
};

struct DialogParts {
    DialogParts(TerranelDialog& dialog, TerranelSettings& settingsRecord, const std::string& path);

    TerranelSettings& settings;
    std::string initialPath;

    // Observed items.
    DG::Button generate;
    DG::Button close;
    DG::UserItem fileBar;
    DG::UserItem fileCard;
    DG::Button open;
    DG::PopUp recent;
    DG::UserItem layersBar;
    DG::PushCheck showPoints;
    DG::PushCheck showLines;
    DG::PushCheck showPolylines;
    DG::Button selectAll;
    DG::Button deselectAll;
    DG::ListBox layers;
    DG::UserItem optionsBar;
    DG::CheckBox swapXY;
    DG::CheckBox ignoreZeroZ;
    DG::CheckBox ignoreFarZ;
    DG::UserItem placementBar;
    DG::PushRadio automatic;
    DG::PushRadio offset;
    DG::PushRadio surveyPoint;
    DG::TextEdit offsetX;
    DG::TextEdit offsetY;
    DG::TextEdit offsetZ;
    DG::StaticText placementHint;
    DG::StaticText unitHintText;
    DG::UserItem previewBar;
    DG::UserItem previewTop;
    DG::UserItem preview3D;
    DG::UserItem message;
    DG::IconButton guide;
    DG::PushCheck showSymbols;
    DG::IconButton topZoomOut;
    DG::IconButton topZoomIn;
    DG::IconButton topFit;
    DG::IconButton turnLeft;
    DG::IconButton turnRight;
    DG::IconButton zoomOut3D;
    DG::IconButton zoomIn3D;
    DG::IconButton fit3D;
    DG::PopUp display;
    DG::CheckBox trimBays;
    DG::Slider trimEdge;
    DG::StaticText trimEdgeValue;
    DG::Slider trimAngle;
    DG::StaticText trimAngleValue;
    DG::PushCheck pickOrigin;

    TerranelOptions options; // the working options

    // The file.
    std::string filePath;
    FileState fileState = FileState::None;
    DxfData dxf;

    // The layer model.
    LayerTable table;
    LayerList layerList; // the rows the list shows and its highlighted item
    LayerNameIndex layerNameIndex;
    bool symbolsAutoOn = false;
    bool anyNonZeroZ = true;
    double zBandMin = 0.0;
    double zBandMax = 0.0;

    // The pipeline's results.
    PreparedSurvey survey;
    Triangulation triangulation;
    TrimResult trimResult;
    PreviewModel preview;
    std::array<double, 6> surveyBox{};
    std::int32_t selectedEntityCount = 0;
    std::int32_t selectedLayerCount = 0;
    std::int32_t distinctPointCount = 0;
    std::int16_t badOffsetItem = 0;
    MessageKind messageKind = MessageKind::Info;
    GS::UniString messageText;
    bool canGenerate = false;
    std::string generateError;
    std::string resultText;
    PickedOrigin pickedOrigin;
    bool surveyPointOk = false;
    SurveyPointInfo surveyPointInfo;
    GS::UniString unitHint;
    bool sliderUpdate = false;
    bool updatingFields = false;

    // The previews.
    PreviewViewState view;
    std::int32_t listHoverRow = -1;
    std::int32_t previewHoverRow = -1;
    std::int32_t hoverIgnoredLayer = -1;
    std::int32_t selectedRow = -1;
    float hoverAnchorX = 0.0f;
    float hoverAnchorY = 0.0f;
    bool hoverAnchorTop = false;

    // Generate's warning alert.
    bool alertOpen = false;
    std::optional<std::int64_t> lastAlertClosedNs; // on the steady clock of platform/

    // Layout memory: the rectangle last asked for per item.
    std::array<DG::Rect, DialogItem::kLast + 1> rects{};

    std::int32_t escKey = 0;
    std::int32_t enterKey = 0;
    std::int32_t returnKey = 0;
    bool ready = false;
};

} // namespace TRN
