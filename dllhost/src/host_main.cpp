#include "tarvelo/dllhost/host/host_main.h"

#include <cstdio>

#include "tarvelo/dllhost/host/command_line.h"
#include "tarvelo/dllhost/host/probe_dlls.h"
#include "tarvelo/dllhost/host/serve_requests.h"

namespace tarvelo::dllhost {

namespace {

constexpr int USAGE_EXIT = 1;

bool blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int usage() {
  std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
  std::fflush(stdout);
  return USAGE_EXIT;
}

}  // namespace

std::uint32_t parse_process_id(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

int main(const std::vector<std::u16string>& given) {
  // The wide command line where there is one: the narrow one may have lost letters of a path.
  const std::vector<std::u16string> wide = wide_command_line();
  const std::vector<std::u16string>& arguments = wide.empty() ? given : wide;
  std::vector<std::u16string> args(arguments.empty() ? arguments.begin() : arguments.begin() + 1,
                                   arguments.end());
  if (args.empty()) return usage();
  // The first --rts pair goes, in both modes; an --rts in the last place is an ordinary argument.
  std::u16string rts_folder;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == u"--rts") {
      rts_folder = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  if (!args.empty() && args[0] == u"--probe" && args.size() >= 2)
    return probe_dlls(std::vector<std::u16string>(args.begin() + 1, args.end()), rts_folder);
  if (!args.empty() && args[0] == u"--serve" && args.size() >= 2) {
    std::uint32_t parent = 0;
    if (args.size() >= 4)
      for (std::size_t i = 2; i + 1 < args.size(); ++i)
        if (args[i] == u"--parent") parent = parse_process_id(args[i + 1]);
    return serve_requests(args[1], parent);
  }
  return usage();
}

}  // namespace tarvelo::dllhost
