#pragma once
// Cases taken in turn within one benchmark, each timed on its own and none always first.
// On a loaded or virtual machine whose speed swings from second to second all then meet the same
// swings, which two separate runs do not. Counters: each case's mean time in nanoseconds, under
// the name given (a "..._ns" name, which the aims read as a time).

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace tarvelo::bench {

// Any number of cases taken in turn, each round led by the case after the last round's lead: the
// cases' names are `names`, in the order of `cases`. A case that sets an error on the state ends
// the run. `before(which)` and `after(which)` run around each turn of case `which` (0 the first)
// outside its time: a set-up and its end, or work a frame does after it, such as a submission to
// the GPU.
template <std::size_t N, class Before, class After, class... Cases>
void in_turns_around(benchmark::State& state, const std::array<const char*, N>& names, Before&& before,
                     After&& after, Cases&&... cases) {
  static_assert(sizeof...(Cases) == N, "a name for each case");
  std::array<double, N> spent{};
  std::size_t lead = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t which = (k + lead) % N;
      before(static_cast<int>(which));
      const auto start = std::chrono::steady_clock::now();
      std::size_t index = 0;
      ((index++ == which ? void(cases()) : void()), ...);
      spent[which] +=
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
      if (state.error_occurred()) return;
      after(static_cast<int>(which));
    }
    lead = (lead + 1) % N;
  }
  const auto n = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < N; ++i) state.counters[names[i]] = spent[i] / n;
}

// Two cases, as above.
template <class First, class Second, class Before, class After>
void in_turn_around(benchmark::State& state, const char* first_name, First&& first, const char* second_name,
                    Second&& second, Before&& before, After&& after) {
  in_turns_around(state, std::array<const char*, 2>{first_name, second_name}, before, after, first, second);
}

// `after_first` runs after each turn of the first case outside its time.
template <class First, class Second, class AfterFirst>
void in_turn(benchmark::State& state, const char* first_name, First&& first, const char* second_name,
             Second&& second, AfterFirst&& after_first) {
  in_turn_around(
      state, first_name, first, second_name, second, [](int) {},
      [&](int which) {
        if (which == 0) after_first();
      });
}

template <class First, class Second>
void in_turn(benchmark::State& state, const char* first_name, First&& first, const char* second_name,
             Second&& second) {
  in_turn(state, first_name, first, second_name, second, [] {});
}

}  // namespace tarvelo::bench
