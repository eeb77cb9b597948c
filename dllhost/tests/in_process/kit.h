#pragma once
// The fake DLLs of tests/kit as the in-process tests use them.

#include <stdlib.h>

#include <string>

#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/test_support/paths.h"

namespace tarvelo::dllhost::test {

inline std::string kit_path(const std::string& name) {
  return test_support::built(TARVELO_DLLHOST_KIT) + "/" + name;
}
inline std::u16string kit_dll(const std::string& name) { return utf8_to_wide(kit_path(name)); }

// Sets an environment variable while it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() { ::unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

}  // namespace tarvelo::dllhost::test
