#pragma once
// Counts every allocation of the benchmark program that links allocation_count.cpp, so a case can
// show that its loop allocates nothing.

namespace tarvelo::bench {

long allocation_count();

}  // namespace tarvelo::bench
