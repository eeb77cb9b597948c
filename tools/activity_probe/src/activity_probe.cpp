// The activity probe's requests: the runtime's life, the world's answers, its state, messages
// and journal, and two headless frames of its windows.

#include "tarvelo/tools/activity_probe.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "scripted_world.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/panels/activity_runtime.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::tools {
namespace {

// The whole field must be a number: from_chars stops at the first character it cannot use, so 12x
// is refused, as is an empty field. It also reads inf and nan, which isfinite keeps away from the
// runtime and the world.
std::optional<double> number(std::string_view field) {
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Follows the same whole-field rule. A value beyond 32 bits, such as 3000000000, comes back as an
// error code and is not wrapped.
std::optional<std::int32_t> integer(std::string_view field) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// "S/T"
std::optional<viewer::ActivityTrainId> train_field(std::string_view field) {
  const std::size_t slash = field.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto s = read_u64(field.substr(0, slash)), t = read_u64(field.substr(slash + 1));
  // The range is checked before the casts below, which would turn 4294967296 into 0.
  if (!s || !t || *s > 0xFFFFFFFFu || *t > 0xFFFFFFFFu) return std::nullopt;
  return viewer::activity_train(std::uint32_t(*s), std::uint32_t(*t));
}

std::optional<bool> flag_field(std::string_view field) {
  if (field == "0") return false;
  if (field == "1") return true;
  return std::nullopt;
}

std::string in_quotes(std::string_view text) { return "'" + one_line(text) + "'"; }

// The default stream format gives up to six significant digits without padding: 12.5 stays 12.5,
// and 1234567 becomes 1.23457e+06.
std::string seconds_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Each name is both the tail of a window's ImGui id and its word in the draw reply, which lists
// the windows in this order.
constexpr const char* window_names[] = {"message", "hint", "notice", "menu", "journal"};

// Ties one runtime to one scripted world and turns a request line into a reply. Some requests only
// store what the world will answer; the runtime is handed that world in start and update, so set
// the answers before the call that should see them.
class ActivityProbe {
 public:
  ActivityProbe(std::shared_ptr<const formats::Activity> activity, std::ostream& out)
      : runtime_(std::move(activity)), world_(out), out_(out) {
    viewer::set_language(1);
    // The callback holds this, so the probe must stay where it was built. Log lines go straight to
    // the output, ahead of the reply to the request that caused them.
    runtime_.set_log([this](const std::string& line) { out_ << viewer::console_text(line) << '\n'; });
  }
  ~ActivityProbe() {
    // A context exists only after a draw request. The destructor body runs before the members are
    // destroyed, so the runtime outlives the context.
    if (context_) ImGui::DestroyContext(context_);
  }

  // Matches the first word together with the number of fields, so a known word with a missing or
  // extra field ends at the unknown request reply. Fields are parsed before anything is changed: a
  // request answered with an error leaves runtime and world as they were.
  std::string answer(std::string_view line) {
    const std::vector<std::string_view> f = split_fields(line);
    if (f.empty()) return "error empty request";
    const std::string_view what = f[0];
    if (what == "ping") return "pong";
    if (what == "start" && f.size() == 2) {
      const auto t = number(f[1]);
      if (!t) return "error bad time";
      runtime_.start(*t, world_);
      return "ok";
    }
    if (what == "update" && f.size() == 3) {
      const auto dt = number(f[1]), t = number(f[2]);
      if (!dt || !t) return "error bad time";
      runtime_.update(float(*dt), *t, world_);
      return "ok";
    }
    if (what == "close" && f.size() == 2) {
      runtime_.close_message(f[1]);
      return "ok";
    }
    if (what == "choose" && f.size() == 3) {
      const auto menu = integer(f[1]), item = integer(f[2]);
      if (!menu || !item) return "error bad menu item";
      runtime_.select_menu_item(*menu, *item);
      return "ok";
    }
    if (what == "keys" && f.size() == 2) {
      // The comma operator flips the flag first and then yields the reply. The assignment relies
      // on menu_open() giving access to the flag itself.
      if (f[1] == "menu") return runtime_.menu_open() = !runtime_.menu_open(), "ok";
      if (f[1] == "journal") return runtime_.journal_open() = !runtime_.journal_open(), "ok";
      return "error bad key";
    }
    if ((what == "drives" || what == "at") && f.size() == 3) {
      const auto train = train_field(f[1]);
      const auto on = flag_field(f[2]);
      if (!train || !on) return "error bad train answer";
      (what == "drives" ? world_.drives : world_.at)[*train] = *on;
      return "ok";
    }
    if (what == "value" && f.size() == 3) {
      const auto v = number(f[2]);
      // number() finds nothing in the word none either, so it is let through here and stored as an
      // empty value, replacing an earlier number. Names are kept in lower case: "value Speed 3"
      // sets speed.
      if (!v && f[2] != "none") return "error bad value";
      world_.values[formats::lower_copy(f[1])] = v;
      return "ok";
    }
    if (what == "couple" && f.size() == 3) {
      const auto a = train_field(f[1]), b = train_field(f[2]);
      if (!a || !b) return "error bad train";
      // Couplings and traffic are appended, so a repeated request adds another entry, where
      // drives, at and value overwrite.
      world_.couplings.push_back({*a, *b});
      return "ok";
    }
    if (what == "traffic" && f.size() == 2) {
      const auto train = train_field(f[1]);
      if (!train) return "error bad train";
      world_.traffic.push_back(*train);
      return "ok";
    }
    if (what == "signal" && f.size() == 2) {
      const auto on = flag_field(f[1]);
      if (!on) return "error bad signal answer";
      world_.signal = *on;
      return "ok";
    }
    if (what == "state" && f.size() == 1) return state();
    if (what == "message" && f.size() == 1) return message();
    if (what == "entry" && f.size() == 2) {
      const auto i = read_u64(f[1]);
      // Entries count from 0, and the bound also covers an empty journal.
      if (!i || *i >= runtime_.journal().size()) return "error no entry " + std::string(f[1]);
      const viewer::ActivityJournalEntry& e = runtime_.journal()[*i];
      return "entry " + std::to_string(*i) + " " + viewer::clock_text(e.time) + " " + in_quotes(e.title) +
             " " + in_quotes(e.text);
    }
    if (what == "draw" && (f.size() == 3 || (f.size() == 4 && f[3] == "enter"))) {
      const auto w = number(f[1]), h = number(f[2]);
      // The tests run left to right, so a size that did not parse is never compared.
      if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return "error bad size";
      return draw(float(*w), float(*h), f.size() == 4);
    }
    return "error unknown request " + one_line(what);
  }

 private:
  // Words and values in a fixed order on one line. The word open stands twice, first for the menu,
  // then for the journal. Bools print as 0 or 1.
  std::string state() {
    std::ostringstream s;
    s << "state outcome " << int(runtime_.outcome()) << " started " << runtime_.started() << " modal "
      << runtime_.modal_message_open() << " queue " << runtime_.messages().size() << " hint "
      << seconds_text(runtime_.hint_time()) << ' ' << in_quotes(runtime_.hint_text()) << " notice "
      << seconds_text(runtime_.notice_time()) << ' ' << in_quotes(runtime_.notice_text()) << " menu "
      << runtime_.main_menu() << " open " << runtime_.menu_open() << " journal " << runtime_.journal().size()
      << " open " << runtime_.journal_open() << " player " << train_text(runtime_.player_train())
      << " pending " << runtime_.pending().size();
    return s.str();
  }

  std::string message() {
    if (runtime_.messages().empty()) return "message none";
    // Reports the message at the front of the queue; the state request gives the queue's length.
    const viewer::ActivityMessage& m = runtime_.messages().front();
    std::string buttons;
    // The comma goes before each button after the first: OK and Cancel give OK,Cancel.
    for (const std::string& b : m.buttons) buttons += (buttons.empty() ? "" : ",") + b;
    return "message " + in_quotes(m.title) + " " + in_quotes(m.text) + " id " + std::to_string(m.message_id) +
           " buttons " + buttons + " modal " + (m.modal ? "1" : "0") + " expires " + seconds_text(m.expires);
  }

  // Two frames: auto-sized windows take their size in the first; Enter, when asked, in the second.
  std::string draw(float width, float height, bool enter) {
    // The context is made once and kept, so window state carries over from one draw to the next,
    // and a new size has to arrive through DisplaySize.
    if (!context_) context_ = viewer::create_headless_imgui(width, height);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    std::string texts;
    for (int frame = 0; frame < 2; ++frame) {
      const bool press = enter && frame == 1;
      // ImGui takes in queued key events at NewFrame, so the press must be queued before it.
      if (press) io.AddKeyEvent(ImGuiKey_Enter, true);
      ImGui::NewFrame();
      // Overwritten in each round, so the reply carries the texts of the second frame.
      texts = viewer::logged_text([this] { runtime_.draw_windows(); });
      ImGui::Render();
      // Let go in the next frame, whichever draw it belongs to.
      if (press) io.AddKeyEvent(ImGuiKey_Enter, false);
    }
    std::ostringstream s;
    std::size_t shown = 0;
    // The count comes before the windows in the reply but is known only after the loop, so the
    // list is gathered apart.
    std::ostringstream list;
    for (const char* name : window_names) {
      // ImGui hashes a name from ### on, so the window is found whatever title stands before it.
      const ImGuiWindow* w = ImGui::FindWindowByName(("###activity_" + std::string(name)).c_str());
      // ImGui remembers a window after it is closed, so finding it is not enough: Active says it
      // was submitted in the latest frame, and Hidden that it was not displayed.
      if (!w || !w->Active || w->Hidden) continue;
      ++shown;
      list << ' ' << name << ' ' << std::lround(w->Pos.x) << ' ' << std::lround(w->Pos.y) << ' '
           << std::lround(w->Size.x) << ' ' << std::lround(w->Size.y);
    }
    std::string joined;
    for (std::string_view line : viewer::logged_lines(texts))
      joined += (joined.empty() ? "" : " | ") + std::string(line);
    s << "windows " << shown << list.str() << " texts " << one_line(joined);
    return s.str();
  }

  viewer::ActivityRuntime runtime_;
  ScriptedWorld world_;
  // The caller's stream, shared with world_; it must outlive the probe.
  std::ostream& out_;
  ImGuiContext* context_ = nullptr;
};

}  // namespace

int run_activity_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: tarvelo-activity-probe FILE\n";
    return 2;
  }
  std::ifstream file(args[0], std::ios::binary);
  if (!file) {
    err << "error cannot read " << args[0] << '\n';
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto activity = std::make_shared<formats::Activity>(formats::parse_activity(bytes));
  // A parse failure shows only in the error text, so it is checked before a probe gets the
  // activity.
  if (!activity->error.empty()) {
    err << "error " << activity->error << '\n';
    return 1;
  }
  ActivityProbe probe(std::move(activity), out);
  // endl flushes after each reply, so a program at the other end of a pipe can wait for it before
  // it sends the next request. An error reply neither ends the loop nor changes the exit code.
  for (std::string line; std::getline(in, line);) out << probe.answer(line) << std::endl;
  return 0;
}

}  // namespace tarvelo::tools
