#include "xl/Inflater.hpp"

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>

namespace XL {
namespace {

constexpr std::size_t kInputPiece = 64 * 1024;

} // namespace

Inflater::Inflater() : state_(std::make_unique<inflate_state>()), input_(kInputPiece) {}

Inflater::~Inflater() = default;

void Inflater::Start(std::uint64_t storedBytes)
{
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP_NO_HDR; // raw deflate; the CRC-32 of the output, as a zip records it
    left_ = storedBytes;
    damaged_ = false;
}

std::int64_t Inflater::Fill(zip_file_t* file, char* room, std::size_t want)
{
    if (damaged_) {
        return -1;
    }
    inflate_state& s = *state_;
    s.next_out = reinterpret_cast<std::uint8_t*>(room);
    s.avail_out = static_cast<std::uint32_t>(want);
    while (s.avail_out > 0 && s.block_state != ISAL_BLOCK_FINISH) {
        if (s.avail_in == 0) {
            if (left_ == 0) {
                break; // the stored bytes end before the data does: Finished says so
            }
            const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), left_));
            const zip_int64_t n = zip_fread(file, input_.data(), chunk);
            if (n <= 0 || static_cast<std::uint64_t>(n) > chunk) {
                damaged_ = true;
                return -1;
            }
            left_ -= static_cast<std::uint64_t>(n);
            s.next_in = input_.data();
            s.avail_in = static_cast<std::uint32_t>(n);
        }
        const std::uint32_t inBefore = s.avail_in;
        const std::uint32_t outBefore = s.avail_out;
        const int result = isal_inflate(&s);
        // A call that takes no input and gives no output would be made again
        // for ever: the data can't be what it claims.
        if (result < 0 || result == ISAL_NEED_DICT ||
            (s.avail_in == inBefore && s.avail_out == outBefore && s.block_state != ISAL_BLOCK_FINISH)) {
            damaged_ = true;
            return -1;
        }
    }
    return static_cast<std::int64_t>(want - s.avail_out);
}

bool Inflater::Finished(std::uint32_t crc) const
{
    return !damaged_ && state_->block_state == ISAL_BLOCK_FINISH && state_->crc == crc;
}

} // namespace XL
