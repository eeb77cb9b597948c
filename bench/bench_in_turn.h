#pragma once
// Two cases taken in turn within one benchmark, each timed on its own and neither always first.
// On a loaded or virtual machine whose speed swings from second to second both then meet the same
// swings, which two separate runs do not. Counters: each case's mean time in nanoseconds, under
// the name given (a "..._ns" name, which the aims read as a time).

#include <benchmark/benchmark.h>

#include <chrono>

namespace tarvelo::bench {

// A case that sets an error on the state ends the run. `before(which)` and `after(which)` run
// around each turn of case `which` (0 the first, 1 the second) outside its time: a set-up and its
// end, or work a frame does after it, such as a submission to the GPU.
template <class First, class Second, class Before, class After>
void in_turn_around(benchmark::State& state, const char* first_name, First&& first, const char* second_name,
                    Second&& second, Before&& before, After&& after) {
  double spent[2] = {0, 0};
  int lead = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int which = k ^ lead;
      before(which);
      const auto start = std::chrono::steady_clock::now();
      if (which == 0)
        first();
      else
        second();
      spent[which] +=
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
      if (state.error_occurred()) return;
      after(which);
    }
    lead ^= 1;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters[first_name] = spent[0] / n;
  state.counters[second_name] = spent[1] / n;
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
