#pragma once
// Small helpers shared by the format tests.

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::formats::test {

inline std::string data_path(const std::string& relative) { return std::string(TARVELO_TEST_DATA) + "/" + relative; }

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// expected.txt of a fixture script: "key value value ..." per line.
inline std::map<std::string, std::vector<std::string>> read_expectations(const std::string& path) {
  std::map<std::string, std::vector<std::string>> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    while (words >> word) lines[key].push_back(word);
  }
  return lines;
}

}  // namespace tarvelo::formats::test
