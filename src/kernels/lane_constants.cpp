// The lane constants of the x86 kernels, defined apart from every kernel (see
// lane_constants.hpp for why).
#include "kernels/lane_constants.hpp"

namespace termcols::kernels {

const GroupVectors group_vectors = group_vectors_of(unit_groups);

}  // namespace termcols::kernels
