#pragma once
// The deflated data of one zip part, inflated from its stored bytes piece by
// piece, with the CRC-32 of what came out. One inflater serves one part after
// another.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct zip_file;
typedef struct zip_file zip_file_t;
struct inflate_state;

namespace XL {

class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Begins a part whose deflated data is `storedBytes` bytes long.
    void Start(std::uint64_t storedBytes);
    // Inflates into `room`, at most `want` bytes (below 4 GiB), reading the
    // stored bytes from `file` (opened for them as they stand) when it needs
    // more: the count written, fewer than `want` only where the data ends, 0
    // after its end; -1 when the data is damaged or can't be read.
    std::int64_t Fill(zip_file_t* file, char* room, std::size_t want);
    // Whether the data came to its end, and what came out has the CRC `crc`.
    bool Finished(std::uint32_t crc) const;

private:
    std::unique_ptr<inflate_state> state_;
    std::vector<unsigned char> input_;
    std::uint64_t left_ = 0; // stored bytes not read yet
    bool damaged_ = false;
};

} // namespace XL
