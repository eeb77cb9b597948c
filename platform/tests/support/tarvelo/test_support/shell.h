#pragma once
// Shell commands for tests that check their results with real tools. Every program a command
// starts must be in programs.h, so scripts/check-deps knows what the tests need.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>

#include "tarvelo/test_support/programs.h"

namespace tarvelo::test_support {

// One word for /bin/sh, whatever characters the path holds.
inline std::string quote(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The words that start the simple commands of a /bin/sh line (after assignments and
// redirections; for env, the program it starts too). Quotes and backslashes are honoured.
inline std::vector<std::string> command_words(std::string_view line) {
  struct Token {
    std::string text;
    bool op;
  };
  std::vector<Token> tokens;
  std::string word;
  bool in_word = false;
  auto flush = [&] {
    if (in_word) tokens.push_back({word, false});
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      word.append(line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      in_word = true;
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '"') {
      in_word = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word.push_back(line[i]);
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word.push_back(line[++i]);
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      flush();
    } else if (c == ';' || c == '&' || c == '|' || c == '\n' || c == '(' || c == ')') {
      flush();
      tokens.push_back({std::string(1, c), true});
    } else if (c == '<' || c == '>') {
      // A redirection: its digits (2>) belong to it, its target is the next word.
      const bool digits = in_word && word.find_first_not_of("0123456789") == std::string::npos;
      if (in_word && !digits) flush();
      word.clear();
      in_word = false;
      while (i + 1 < line.size() && (line[i + 1] == '>' || line[i + 1] == '&' || line[i + 1] == '<')) ++i;
      tokens.push_back({">", true});
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  flush();

  std::vector<std::string> words;
  bool at_start = true, after_env = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.op) {
      if (t.text == ">") {
        ++i;  // the target
      } else {
        at_start = true;
        after_env = false;
      }
      continue;
    }
    if (!at_start) continue;
    if (t.text == "!" || t.text == "{" || t.text == "}") continue;
    const size_t eq = t.text.find('=');
    if (eq != std::string::npos && eq > 0 && t.text.find('/') > eq) continue;  // VAR=value
    if (after_env && !t.text.empty() && t.text[0] == '-') continue;
    words.push_back(t.text);
    after_env = t.text == "env";
    at_start = after_env;
  }
  return words;
}

// Empty when every program the command starts is listed (or is a path: our own programs and
// scripts); otherwise the first one that is not.
inline std::string unlisted_program(std::string_view command) {
  for (const std::string& w : command_words(command))
    if (w.find('/') == std::string::npos && !is_listed_program(w)) return w;
  return {};
}

struct Outcome {
  int code = -1;  // -1 when it did not exit normally
  std::string out;
};

inline int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The exit code of a shell command; -1 when it did not exit normally or starts an unlisted program.
inline int run(const std::string& command) {
  if (const std::string p = unlisted_program(command); !p.empty()) {
    ADD_FAILURE() << "a test starts '" << p << "', which is not in test_support/programs.h: " << command;
    return -1;
  }
  return exit_code_of(std::system(command.c_str()));
}

// The exit code and standard output of a shell command, checked like run().
inline Outcome output(const std::string& command) {
  Outcome result;
  if (const std::string p = unlisted_program(command); !p.empty()) {
    ADD_FAILURE() << "a test starts '" << p << "', which is not in test_support/programs.h: " << command;
    return result;
  }
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    result.out.append(buffer.data(), n);
  result.code = exit_code_of(::pclose(pipe));
  return result;
}

}  // namespace tarvelo::test_support
