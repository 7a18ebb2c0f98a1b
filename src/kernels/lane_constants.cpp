// The lane constants of the x86 kernels, defined apart from every kernel (see
// lane_constants.hpp for why).
#include "kernels/lane_constants.hpp"

namespace termcols::kernels {

const std::array<KeyedRange, ranges_from_wide.size()> keyed_ranges_from_wide = keyed(ranges_from_wide);
const std::array<KeyedRange, zero_ranges_before_wide.size()> keyed_zero_ranges_before_wide =
    keyed(zero_ranges_before_wide);
const std::array<ByteBounds, byte_zero_ranges.size()> byte_zero_bounds = byte_bounds_of(byte_zero_ranges);

}  // namespace termcols::kernels
