#pragma once
// A host table for the survey preparation tests: a geolocation and a Survey
// Point transformation that a test sets (or makes fail), and the report window's
// lines. Installed for the life of the object.
#include "host/api/AddOnApi.hpp"

#include <string>
#include <vector>

namespace TerranelTest {

// What the fake host answers, and what it was given.
struct FakeGeoState {
    API_GeoLocation geo;
    GSErrCode geoResult = NoError;
    API_Tranmat transform;
    GSErrCode transformResult = APIERR_NOTSUPPORTED; // no transformation unless a test gives one
    std::vector<std::string> reports;
    int reportDialogs = 0;
};

class FakeGeoHost {
public:
    FakeGeoHost()
    {
        state_ = FakeGeoState{};
        table_.GetGeoLocation = [](API_GeoLocation* out) {
            if (state_.geoResult == NoError)
                *out = state_.geo;
            return state_.geoResult;
        };
        table_.GetSurveyPointTransformation = [](API_Tranmat* out) {
            if (state_.transformResult == NoError)
                *out = state_.transform;
            return state_.transformResult;
        };
        table_.WriteReport = [](const GS::UniString& text, bool withDialog) {
            state_.reports.push_back(text.ToUtf8());
            state_.reportDialogs += withDialog ? 1 : 0;
            return NoError;
        };
        HostApi::SetHostTable(&table_);
    }
    ~FakeGeoHost() { HostApi::SetHostTable(nullptr); }
    FakeGeoHost(const FakeGeoHost&) = delete;
    FakeGeoHost& operator=(const FakeGeoHost&) = delete;

    FakeGeoState* operator->() { return &state_; }

private:
    static inline FakeGeoState state_;
    HostFunctionTable table_;
};

} // namespace TerranelTest
