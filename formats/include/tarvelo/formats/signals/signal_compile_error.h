#pragma once
// The error of the signal-script compiler and assembler. It stays inside the formats library:
// compile_signal_script_file catches it per script and records its text.

#include <stdexcept>
#include <string>

namespace tarvelo::formats {

class CompileError : public std::runtime_error {
 public:
  explicit CompileError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvelo::formats
