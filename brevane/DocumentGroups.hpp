#pragma once
// How a document batch cuts its documents into groups, each handled by one
// PowerShell run a step: 1, 2, 4 ... up to 32 documents, so that the first
// document is done at once and a stop between documents is seen soon. The
// trees of a group are on disk together, so a group also ends before the
// unpacked bytes of its trees would pass a budget (by default what one
// package may unpack to): large documents go in smaller groups, down to one.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace BRV {

class DocumentGroups {
public:
    explicit DocumentGroups(std::uint64_t budget) : budget_(budget) {}
    // The documents taken into the present group.
    std::size_t Taken() const { return taken_; }
    bool Full() const { return taken_ == size_; }
    // Whether a document whose tree unpacks to `bytes` may join the present
    // group; into an empty group any document goes.
    bool Fits(std::uint64_t bytes) const { return taken_ == 0 || (bytes <= budget_ && bytes_ <= budget_ - bytes); }
    void Take(std::uint64_t bytes)
    {
        ++taken_;
        bytes_ += bytes;
    }
    // The group is done: the next one may take twice as many.
    void Next()
    {
        taken_ = 0;
        bytes_ = 0;
        size_ = std::min(size_ * 2, kLargest);
    }

private:
    static constexpr std::size_t kLargest = 32;
    std::uint64_t budget_;
    std::size_t taken_ = 0;
    std::size_t size_ = 1;
    std::uint64_t bytes_ = 0;
};

} // namespace BRV
