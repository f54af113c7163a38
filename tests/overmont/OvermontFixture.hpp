#pragma once
// The palette in the stand-in host with the bundled project of elements
// loaded (data/stack_project.json): elements are named by the order they were
// made in (1 = the first, the bottom of the draw order).
#include "tests/shell/PaletteFixture.hpp"

#include "core/ToolTable.hpp"
#include "hostsim/ModelElements.hpp"
#include "hostsim/UndoSteps.hpp"
#include "overmont/DrawOrderUtils.hpp"
#include "overmont/OvermontPage.hpp"

#include <fstream>
#include <sstream>

class OvermontFixture : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        OVT::UiState() = {};
        std::ifstream in(TALVERO_SOURCE_DIR + "/tests/overmont/data/stack_project.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        ASSERT_TRUE(HostSim::LoadDrawingProject(Project(), text.str(), &why)) << why;
    }
    void TearDown() override
    {
        OVT::UiState() = {};
        PaletteFixture::TearDown();
    }

    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
    static HostSim::DrawingModel& Drawing() { return Project().drawing; }

    // The element made n-th.
    static GS::Guid Element(std::uint64_t n)
    {
        for (const HostSim::ModelElement& e : Drawing().elements)
            if (e.serial == n)
                return e.guid;
        ADD_FAILURE() << "no element " << n;
        return {};
    }
    static std::uint64_t SerialOf(const GS::Guid& guid)
    {
        const HostSim::ModelElement* e = HostSim::FindElement(Drawing(), guid);
        return e == nullptr ? 0 : e->serial;
    }
    // The current view's order in the model, top first, by element number
    // (elements outside the workspace filter left out).
    static std::vector<std::uint64_t> ModelOrder()
    {
        std::vector<std::uint64_t> out;
        for (auto it = Drawing().elements.rbegin(); it != Drawing().elements.rend(); ++it)
            if (HostSim::InCurrentView(Project(), *it) && it->inWorkspace)
                out.push_back(it->serial);
        return out;
    }
    // The stack's elements, top first, by element number.
    static std::vector<std::uint64_t> Numbers(const std::vector<OVT::DrawOrderUtils::StackItem>& stack)
    {
        std::vector<std::uint64_t> out;
        for (const auto& item : stack)
            out.push_back(SerialOf(item.guid));
        return out;
    }
    static std::vector<GS::Guid> Elements(std::initializer_list<std::uint64_t> numbers)
    {
        std::vector<GS::Guid> out;
        for (const std::uint64_t n : numbers)
            out.push_back(Element(n));
        return out;
    }
    static void Select(std::initializer_list<std::uint64_t> numbers) { Drawing().selection = Elements(numbers); }
    static std::vector<std::string> UndoNames()
    {
        std::vector<std::string> names;
        for (const HostSim::UndoStep& step : Project().undoSteps)
            names.push_back(step.name);
        return names;
    }
    // The host's posted work (its selection notifications) carried out.
    static void RunLoop() { HostSim::TheHost().loop.RunOnce(); }

    // The palette open on the Overmont tab.
    static OVT::OVTPage& ShowPage()
    {
        Open();
        Palette().ShowToolPage(Core::Overmont);
        auto* page = dynamic_cast<OVT::OVTPage*>(Palette().PageAt(2));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    std::vector<std::string> OvtLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.rfind("OVT: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};
