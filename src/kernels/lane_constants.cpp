// The lane constants of the x86 kernels, defined apart from every kernel (see
// lane_constants.hpp for why).
#include "kernels/lane_constants.hpp"

namespace termcols::kernels {

const std::array<KeyedRange, high_ranges.size()> keyed_high_ranges = keyed(high_ranges);
const std::array<KeyedRange, low_zero_ranges.size()> keyed_low_zero_ranges = keyed(low_zero_ranges);

}  // namespace termcols::kernels
