// The lane constants of the x86 kernels, defined apart from every kernel (see
// lane_constants.hpp for why).
#include "kernels/lane_constants.hpp"

namespace termcols::kernels {

const GroupVectors group_vectors = group_vectors_of<16>(unit_groups);
const WideGroupVectors wide_group_vectors = group_vectors_of<32>(unit_groups);
const std::array<ByteBounds, byte_zero_ranges.size()> byte_zero_bounds = byte_bounds_of(byte_zero_ranges);

}  // namespace termcols::kernels
