/*
 * Turns JSON text into a tree of JsonValue by recursive descent. parse_json_document sets up a
 * JsonParser, and parse_json picks object, array, string, literal or number from the first
 * character, calling itself for nested values. They share the cursor pos, which each step moves
 * past what it consumed; whitespace has to be skipped before a token is looked at. A failure goes
 * up as false or an empty optional and leaves pos where it stopped, so a failed parser is not to
 * be resumed.
 */
#include "tarvelo/update/json.h"

#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tarvelo::update {

namespace {

// Bounds the recursion, and with it the stack. The root is at depth 0 and depth 64 still parses,
// so 65 nested arrays with the innermost empty pass and 66 fail.
constexpr int kMaxDepth = 64;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Call only after is_hex: any other character falls through to the last line and gives a
// meaningless number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The first byte holds the length mark and the top bits, each later byte six more bits. 0x20AC
// becomes E2 82 AC. parse_string passes at most 0x10FFFF and has replaced lone surrogates by then.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run must be, in full: -? digits [. digits] ([eE] [+-]? digits)?, with a digit somewhere in
// the mantissa.
bool well_formed_number(std::string_view run) {
  std::size_t i = 0;
  if (i < run.size() && run[i] == '-') ++i;
  // Counts digits on both sides of the point together, so 5. and .5 pass while a bare - or .
  // fails.
  std::size_t digits = 0;
  while (i < run.size() && is_digit(run[i])) ++i, ++digits;
  if (i < run.size() && run[i] == '.') {
    ++i;
    while (i < run.size() && is_digit(run[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
    ++i;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < run.size() && is_digit(run[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over, such as the second point in 1.2.3, fails here.
  return i == run.size();
}

// strtod in the C locale, whatever the process's locale says about the decimal point.
std::optional<double> to_double(const std::string& run) {
  // Made once at the first call and kept for the life of the process.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  // strtod_l sets errno on a range error but does not clear it, so an older ERANGE would be taken
  // for this number's.
  errno = 0;
  const double value = strtod_l(run.c_str(), &end, c_locale);
  if (end != run.c_str() + run.size()) return std::nullopt;
  // 1e999 overflows to infinity and is refused. An underflow also sets ERANGE but gives zero or a
  // tiny value, which is kept.
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<JsonValue> parse_number(JsonParser& p) {
  const std::size_t start = p.pos;
  // Takes every character that could belong to a number and judges the run afterwards, so 1-2 is
  // refused whole rather than read as 1. An empty run means that no JSON value starts here.
  while (p.pos < p.length) {
    const char c = p.text[p.pos];
    if (!(is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) break;
    ++p.pos;
  }
  const std::string_view run(p.text + start, p.pos - start);
  if (run.empty() || !well_formed_number(run)) return std::nullopt;
  // The copy supplies the terminating null strtod_l needs; the view points into the middle of the
  // document.
  const auto value = to_double(std::string(run));
  if (!value) return std::nullopt;
  JsonValue v;
  v.kind = JsonKind::number;
  v.number = *value;
  return v;
}

}  // namespace

void JsonParser::skip_whitespace() {
  while (pos < length) {
    const char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos;
  }
}

// pos moves only on a match, so parse_json can try one literal after another. What follows is left
// to the caller: in truex the x is refused there as neither a separator nor the end.
bool JsonParser::match_literal(std::string_view literal) {
  if (length - pos < literal.size() || std::string_view(text + pos, literal.size()) != literal) return false;
  pos += literal.size();
  return true;
}

// pos and unit change only when all four digits are good. 00e9 gives 0xE9.
bool JsonParser::read_hex4(std::uint16_t& unit) {
  if (length - pos < 4) return false;
  std::uint16_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = text[pos + i];
    if (!is_hex(c)) return false;
    value = static_cast<std::uint16_t>((value << 4) | hex_value(c));
  }
  pos += 4;
  unit = value;
  return true;
}

// Expects pos at the opening quote and leaves it after the closing one. Text is appended to out,
// which is not cleared and may hold a part of the string after a failure.
bool JsonParser::parse_string(std::string& out) {
  if (pos >= length || text[pos] != '"') return false;
  ++pos;
  while (pos < length) {
    // As a signed char, a byte from 0x80 up would be negative and fail the control character test,
    // refusing all non-ASCII text.
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c < 0x20) return false;
    if (c != '\\') {
      out += static_cast<char>(c);
      ++pos;
      continue;
    }
    if (++pos >= length) return false;
    const char e = text[pos++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint16_t unit = 0;
        if (!read_hex4(unit)) return false;
        std::uint32_t cp = unit;
        // A low surrogate with no high one before it has no character of its own and becomes the
        // replacement character.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          cp = 0xFFFD;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (length - pos >= 2 && text[pos] == '\\' && text[pos + 1] == 'u') {
            pos += 2;
            std::uint16_t low = 0;
            if (!read_hex4(low)) return false;
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. When the
            // second escape is no low surrogate, both are used up and one replacement character
            // stands for the two.
            cp = (low >= 0xDC00 && low <= 0xDFFF) ? 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u)
                                                  : 0xFFFD;
          } else {
            cp = 0xFFFD;
          }
        }
        append_utf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
  // The text ended before the closing quote.
  return false;
}

std::optional<JsonValue> parse_json(JsonParser& p, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  p.skip_whitespace();
  if (p.pos >= p.length) return std::nullopt;
  const char first = p.text[p.pos];
  JsonValue v;
  if (first == '{') {
    v.kind = JsonKind::object;
    ++p.pos;
    p.skip_whitespace();
    // The empty object is handled apart because the loop insists on a key; that is also what
    // refuses a comma before the closing brace.
    if (p.pos < p.length && p.text[p.pos] == '}') {
      ++p.pos;
      return v;
    }
    for (;;) {
      p.skip_whitespace();
      if (p.pos >= p.length || p.text[p.pos] != '"') return std::nullopt;
      std::string key;
      if (!p.parse_string(key)) return std::nullopt;
      p.skip_whitespace();
      if (p.pos >= p.length || p.text[p.pos] != ':') return std::nullopt;
      ++p.pos;
      auto member = parse_json(p, depth + 1);
      if (!member) return std::nullopt;
      // Repeated keys are all kept, in the order of the text.
      v.members.emplace_back(std::move(key), std::move(*member));
      p.skip_whitespace();
      if (p.pos >= p.length) return std::nullopt;
      const char c = p.text[p.pos++];
      if (c == '}') return v;
      if (c != ',') return std::nullopt;
    }
  }
  if (first == '[') {
    v.kind = JsonKind::array;
    ++p.pos;
    p.skip_whitespace();
    if (p.pos < p.length && p.text[p.pos] == ']') {
      ++p.pos;
      return v;
    }
    for (;;) {
      // After a comma a value must follow: in [1,] the bracket reaches parse_number, which finds
      // an empty run and fails.
      auto item = parse_json(p, depth + 1);
      if (!item) return std::nullopt;
      v.items.push_back(std::move(*item));
      p.skip_whitespace();
      if (p.pos >= p.length) return std::nullopt;
      const char c = p.text[p.pos++];
      if (c == ']') return v;
      if (c != ',') return std::nullopt;
    }
  }
  if (first == '"') {
    v.kind = JsonKind::string;
    if (!p.parse_string(v.text)) return std::nullopt;
    return v;
  }
  if (p.match_literal("true")) {
    v.kind = JsonKind::boolean;
    v.flag = true;
    return v;
  }
  // This branch and the null one below leave flag and kind, respectively, as a fresh JsonValue has
  // them.
  if (p.match_literal("false")) {
    v.kind = JsonKind::boolean;
    return v;
  }
  if (p.match_literal("null")) return v;
  return parse_number(p);
}

std::optional<JsonValue> parse_json_document(std::string_view document) {
  JsonParser p(document);
  auto v = parse_json(p, 0);
  if (!v) return std::nullopt;
  p.skip_whitespace();
  // One value and trailing whitespace make a document; a second value or stray text refuses it.
  if (p.pos != p.length) return std::nullopt;
  return v;
}

}  // namespace tarvelo::update
