#pragma once
// IO::Location: a file-system location as the host hands it over.
#include "host/gs/Types.hpp"
#include "host/gs/UniString.hpp"

namespace IO {

class Location {
public:
    Location() = default;
    explicit Location(GS::UniString path) : path_(std::move(path)) {}

    bool IsEmpty() const { return path_.IsEmpty(); }
    // The location as a path text; an empty location is an error.
    GSErrCode ToPath(GS::UniString* out) const;

private:
    GS::UniString path_;
};

} // namespace IO
