// The runs of the unit groups (chars/width.hpp, unit_groups) that a block holds, written
// once for the kernels that measure units by their groups: included by such a kernel
// inside its namespace and target region, before its units, which build on it. has(g)
// tells whether some lane of the block is in group g (g == held_cold: in any cold
// group); run(i) takes run i (as a std::integral_constant, so that its bounds and its
// correction are constants of the code) of each group held, the hot groups' tests first
// and the cold groups behind one test. No include guard: included once per kernel.

inline constexpr std::size_t held_cold = UnitGroups::max_groups;

template <std::size_t first, class Run, std::size_t... I>
TERMCOLS_FORCE_INLINE void held_group_runs(Run& run, std::index_sequence<I...>) noexcept {
    (run(std::integral_constant<std::size_t, first + I>{}), ...);
}

template <std::size_t first, class Has, class Run, std::size_t... G>
TERMCOLS_FORCE_INLINE void held_groups(Has& has, Run& run, std::index_sequence<G...>) noexcept {
    const auto group = [&](auto g) TERMCOLS_FORCE_INLINE_LAMBDA {
        constexpr std::size_t start = unit_groups.group_start[g], count = unit_groups.group_start[g + 1] - start;
        if (has(g)) held_group_runs<start>(run, std::make_index_sequence<count>{});
    };
    (group(std::integral_constant<std::size_t, first + G>{}), ...);
}

template <class Has, class Run>
TERMCOLS_FORCE_INLINE void each_held_run(Has&& has, Run&& run) noexcept {
    constexpr std::size_t hot = unit_groups.hot_groups, cold = unit_groups.groups - hot;
    held_groups<0>(has, run, std::make_index_sequence<hot>{});
    if (!has(std::integral_constant<std::size_t, held_cold>{})) return;
    held_groups<hot>(has, run, std::make_index_sequence<cold>{});
}
