#pragma once
// How a document batch cuts its documents into groups, each handled by one
// PowerShell run a step: 1, 2, 4 ... up to 32 documents, so that the first
// document is done at once and a stop between documents is seen soon.
#include <algorithm>
#include <cstddef>

namespace BRV {

class DocumentGroups {
public:
    // The documents taken into the present group.
    std::size_t Taken() const { return taken_; }
    bool Full() const { return taken_ == size_; }
    void Take() { ++taken_; }
    // The group is done: the next one may take twice as many.
    void Next()
    {
        taken_ = 0;
        size_ = std::min(size_ * 2, kLargest);
    }

private:
    static constexpr std::size_t kLargest = 32;
    std::size_t taken_ = 0;
    std::size_t size_ = 1;
};

} // namespace BRV
