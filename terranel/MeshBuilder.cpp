#include "terranel/MeshBuilder.hpp"

#include "host/api/ErrorCodes.hpp"

namespace TRN {

MeshResult MeshBuilder::BuildMesh(const std::vector<DxfEntity>&, const MeshOptions&)
{
    MeshResult result;
    result.error = APIERR_GENERAL;
    result.message = "The mesh builder isn't available yet.";
    return result;
}

double MeshBuilder::CheckSurveyPointMapping(const PreparedSurvey&, double& tolerance)
{
    tolerance = 0.002;
    return -1.0;
}

std::string MeshBuilder::CountText(int count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

void MeshBuilder::LogReport(const std::string&) {}

int MeshBuilder::CreateMeshElement(const std::vector<MeshPoint>&, const std::vector<std::vector<MeshPoint>>&)
{
    return APIERR_GENERAL;
}

int MeshBuilder::SetSurveyPoint(double, double, double)
{
    return APIERR_GENERAL;
}

} // namespace TRN
