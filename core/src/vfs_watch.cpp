// Hot reload: watchers queue events, the reload thread debounces them, rescans the touched
// sources and publishes a new index with the changed paths.

#include <algorithm>
#include <cstdio>
#include <map>
#include <system_error>

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "vfs_impl.h"

namespace tarvelo::core {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Longest sleep of the reload thread when no event arrives, and the unit of the pause before a
// dead watcher is made again.
constexpr auto kTick = std::chrono::milliseconds(100);
constexpr auto kMaxBackoff = std::chrono::seconds(30);
// A watcher that lived this long is no longer counted as failing.
constexpr auto kHealthyAfter = std::chrono::seconds(60);

// A name that cannot be converted gives an empty string, so two such names compare equal and the
// archive is checked again rather than missed.
std::string lower_file_name(const fs::path& p) {
  try {
    return to_lower_utf8(to_generic_utf8(p.filename()));
  } catch (const Utf8ConversionError&) {
    return {};
  }
}

void add_keys(std::set<std::string>& keys, const Source& s) {
  for (const auto& [key, entry] : s.entries) keys.insert(key);
}

}  // namespace

// The reload thread works through a raw pointer to this object, so it has to be joined before the
// members go.
Vfs::Impl::~Impl() { stop_watching(); }

void Vfs::Impl::stop_watching() {
  if (!watching.load()) return;
  stop.store(true);
  // stop is set without events_mutex, so this wake-up can fall just before the thread sleeps; the
  // wait's time limit then bounds the delay to one tick.
  cv.notify_all();
  // Join before taking mutex: run() holds it for most of a pass, and waiting for the thread with
  // it locked would deadlock. Once joined, nothing else walks watches.
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex);
  watches.clear();
  watching.store(false);
}

// The callback takes only events_mutex and just queues the event with the index of its watch;
// run() applies it later under mutex. The index must therefore stay the watch's position in
// watches. Null is returned when no watcher could be made.
std::unique_ptr<detail::DirectoryWatcher> Vfs::Impl::make_watcher(std::size_t watch_index,
                                                                  const fs::path& dir) {
  auto callback = [this, watch_index](const detail::WatchEvent& event) {
    {
      std::lock_guard lock(events_mutex);
      events.push_back(QueuedEvent{watch_index, event});
    }
    cv.notify_one();
  };
  std::string message;
  auto watcher = options.make_watcher ? options.make_watcher(dir, std::move(callback), &message)
                                      : detail::make_directory_watcher(dir, std::move(callback), &message);
  // The folder is polled instead; say why, so that a watcher thread that cannot start is not silent.
  if (!watcher && !message.empty()) std::fprintf(stderr, "vfs: %s: %s\n", dir.c_str(), message.c_str());
  return watcher;
}

// target is an index into pack_dirs for a pack directory, but a slot id for the other kinds, hence
// the search.
void Vfs::Impl::set_polled(const Watch& watch, bool polled) {
  if (watch.kind == Watch::Kind::pack_directory) {
    if (watch.target < pack_dirs.size()) pack_dirs[watch.target].polled = polled;
    return;
  }
  for (auto& slot : slots)
    if (slot.id == watch.target) slot.polled = polled;
}

void Vfs::Impl::create_watches() {
  watches.clear();
  auto add = [&](Watch::Kind kind, std::uint64_t target, const fs::path& dir) {
    Watch w;
    w.kind = kind;
    w.target = target;
    w.directory = dir;
    w.created = Clock::now();
    // The entry goes in before its watcher is made, because the callback carries the entry's final
    // index.
    watches.push_back(std::move(w));
    const std::size_t at = watches.size() - 1;
    watches[at].watcher = make_watcher(at, dir);
    set_polled(watches[at], !watches[at].watcher);
  };
  for (const auto& slot : slots) {
    // Packs found in a pack directory are covered by the watch on that directory, added below.
    if (slot.from_pack_dir) continue;
    if (slot.source->archive) {
      // An archive is watched through its parent folder; apply_watch_event picks out the events
      // that carry its file name.
      add(Watch::Kind::archive_folder, slot.id, slot.source->root.parent_path());
    } else {
      add(Watch::Kind::folder_root, slot.id, slot.source->root);
    }
  }
  for (std::size_t i = 0; i < pack_dirs.size(); ++i) add(Watch::Kind::pack_directory, i, pack_dirs[i].path);
}

// Returns true without applying the new options when watching is already on. The thread starts
// after the lock is released, and if it cannot start, the watches and the flag are rolled back so
// that a later call can try again.
bool Vfs::start_watching(WatchOptions options, std::string* error) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->watching.load()) return true;
    impl_->debounce = options.debounce;
    impl_->reconcile = options.reconcile;
    impl_->poll = options.poll;
    impl_->options = std::move(options);
    // An earlier stop_watching leaves this set, and the new thread would return at once.
    impl_->stop.store(false);
    // Changes are told from the stamps the sources hold now: read every one that was left for later.
    for (const auto& slot : impl_->slots)
      for (const auto& [key, entry] : slot.source->entries) slot.source->stamp_of(entry);
    impl_->create_watches();
    impl_->watching.store(true);
  }
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
  } catch (const std::system_error& e) {
    std::lock_guard lock(impl_->mutex);
    impl_->watches.clear();
    impl_->watching.store(false);
    if (error) *error = std::string("cannot start the reload thread: ") + e.what();
    return false;
  }
  return true;
}

std::vector<VirtualPath> Vfs::take_changes() {
  std::vector<VirtualPath> taken;
  {
    std::lock_guard lock(impl_->changes_mutex);
    // Swapping empties the shared list, so a change is handed out once, and the sorting runs
    // without holding the lock.
    taken.swap(impl_->pending_changes);
  }
  std::stable_sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  return taken;
}

// Only marks what to look at; rescan_sources does the reading. The caller holds mutex, since slots
// and pack_dirs change here.
void Vfs::Impl::apply_watch_event(const QueuedEvent& queued) {
  if (queued.watch >= watches.size()) return;
  const Watch& watch = watches[queued.watch];
  const detail::WatchEvent& event = queued.event;
  if (watch.kind == Watch::Kind::pack_directory) {
    if (watch.target < pack_dirs.size()) pack_dirs[watch.target].dirty = true;
    return;
  }
  const auto slot =
      std::find_if(slots.begin(), slots.end(), [&](const SourceSlot& s) { return s.id == watch.target; });
  if (slot == slots.end()) return;
  if (watch.kind == Watch::Kind::folder_root) {
    // An overflow means events were lost, so the single paths are no longer enough and the whole
    // folder is read again.
    if (event.overflow) {
      slot->dirty = true;
      overflows.fetch_add(1);
    } else {
      slot->changed.insert(event.path);
    }
    return;
  }
  if (event.overflow || lower_file_name(event.path) == lower_file_name(slot->source->root))
    slot->reopen = true;
}

// Pack directories come first, because listing them adds and removes slots and marks the surviving
// packs for the second loop. Both loops collect the keys of replaced, added and removed sources,
// and only those are handed to rebuild_and_diff. The result is empty when no source changed. The
// caller holds mutex.
std::vector<VirtualPath> Vfs::Impl::rescan_sources() {
  std::set<std::string> candidates;
  bool changed_any = false;

  for (std::size_t d = 0; d < pack_dirs.size(); ++d) {
    if (!pack_dirs[d].dirty) continue;
    pack_dirs[d].dirty = false;
    // Holds the old sources alive across the scan, so the keys of packs that vanish can still be
    // collected.
    std::map<std::uint64_t, std::shared_ptr<const Source>> before;
    for (const auto& slot : slots)
      if (slot.from_pack_dir && slot.pack_dir == d) before[slot.id] = slot.source;
    if (!scan_pack_directory(d)) continue;
    std::set<std::uint64_t> still;
    for (auto& slot : slots) {
      if (!slot.from_pack_dir || slot.pack_dir != d) continue;
      still.insert(slot.id);
      if (before.count(slot.id)) {
        // A pack that is still listed may have new contents; the stamp check below decides.
        slot.reopen = true;
      } else {
        add_keys(candidates, *slot.source);
        changed_any = true;
      }
    }
    for (const auto& [id, source] : before) {
      if (still.count(id)) continue;
      add_keys(candidates, *source);
      changed_any = true;
    }
  }

  for (auto& slot : slots) {
    const Source& old = *slot.source;
    std::shared_ptr<const Source> replacement;
    if (old.archive && slot.reopen) {
      const auto stamp = file_stamp(old.root);
      bool go_on = true;
      if (stamp) {
        // An archive is opened only after two passes in a row see the same size and time. If the
        // first sees 4096 bytes and the second 8192, the second is stored and a third must see
        // 8192 too. Until then reopen stays set, which makes run() come back.
        if (!slot.pending_stamp || slot.pending_stamp->size != stamp->size ||
            slot.pending_stamp->time != stamp->time) {
          // It may still be being written: look again one debounce later.
          slot.pending_stamp = stamp;
          go_on = false;
        } else {
          slot.reopen = false;
          slot.pending_stamp.reset();
        }
      } else {
        slot.reopen = false;
        slot.pending_stamp.reset();
      }
      if (go_on) {
        // An unchanged stamp spares the reopening, except for a source that carries an error,
        // which is tried again.
        const bool same =
            stamp && stamp->size == old.archive_size && stamp->time == old.archive_time && old.error.empty();
        if (!same) {
          auto fresh = open_archive_source(old);
          source_rescans.fetch_add(1);
          // A pack directory's own listing decides when its packs are gone: one that
          // cannot be looked at (an unreadable directory) keeps its entries too.
          if (!fresh->error.empty() && (stamp || slot.from_pack_dir)) {
            // A damaged replacement keeps the old entries and carries its error.
            auto kept = std::make_shared<Source>(old);
            kept->error = fresh->error;
            replacement = std::move(kept);
          } else {
            replacement = std::move(fresh);
          }
        }
      }
    } else if (!old.archive && slot.dirty) {
      // A full rescan covers the single changed paths too, so it takes precedence over them.
      replacement = open_folder_source(old);
      source_rescans.fetch_add(1);
    } else if (!old.archive && !slot.changed.empty()) {
      replacement = rescan_source(old, slot.changed);
    }
    slot.dirty = false;
    slot.changed.clear();
    if (replacement) {
      // Both sets are needed: a deleted path is only in the old source, an added one only in the
      // new.
      add_keys(candidates, old);
      add_keys(candidates, *replacement);
      // old refers into the source that may be released here, so it must not be used after this
      // line.
      slot.source = std::move(replacement);
      changed_any = true;
    }
  }
  if (!changed_any) return {};
  return rebuild_and_diff(candidates);
}

// Each pass takes the queued events, revives dead watchers, marks what is due for polling or
// reconciling, and rescans once things are quiet. Everything after the wait runs under mutex.
void Vfs::Impl::run() {
  auto last_change = Clock::now();
  auto last_poll = last_change;
  auto last_reconcile = last_change;
  bool rescan_wanted = false;
  while (!stop.load()) {
    const auto tick_start = Clock::now();
    std::vector<QueuedEvent> taken;
    {
      std::unique_lock lock(events_mutex);
      cv.wait_until(lock, tick_start + kTick, [&] { return stop.load() || !events.empty(); });
      taken.swap(events);
    }
    if (stop.load()) return;
    const auto now = Clock::now();
    std::lock_guard lock(mutex);
    if (!taken.empty()) {
      for (const auto& e : taken) apply_watch_event(e);
      rescan_wanted = true;
      // Each batch restarts the quiet period: with a debounce of 300 ms and events at 0 and 200
      // ms, the rescan comes no earlier than 500 ms.
      last_change = now;
    }
    for (std::size_t i = 0; i < watches.size(); ++i) {
      Watch& w = watches[i];
      if (!w.watcher || w.watcher->alive() || now < w.retry_at) continue;
      // Re-create with a growing pause, and without moving the debounce, so that a
      // watcher that keeps dying cannot hold back the rescans of the other sources.
      if (now - w.created > kHealthyAfter) w.failures = 0;
      w.failures = std::min(w.failures + 1, 10);
      // The first failure waits 200 ms, the second 400 ms, the eighth 25.6 s; from the ninth on
      // the 30 s limit applies.
      w.retry_at = now + std::min<Clock::duration>(kTick * (1 << w.failures), kMaxBackoff);
      w.watcher.reset();
      w.watcher = make_watcher(i, w.directory);
      w.created = now;
      // Without a watcher it is polled from now on, so its changes are still found.
      set_polled(w, !w.watcher);
      // Changes made while the watcher was dead raised no event, so a made-up overflow has the
      // whole target checked.
      apply_watch_event(QueuedEvent{i, detail::WatchEvent{{}, true}});
      rescan_wanted = true;
    }
    if (now - last_poll >= std::chrono::seconds(poll)) {
      for (auto& slot : slots) {
        if (!slot.polled) continue;
        (slot.source->archive ? slot.reopen : slot.dirty) = true;
        rescan_wanted = true;
      }
      for (auto& dir : pack_dirs) {
        if (!dir.polled) continue;
        dir.dirty = true;
        rescan_wanted = true;
      }
      last_poll = now;
    }
    // Marks all sources, watched or not, to find changes that no event reported; a reconcile below
    // 1 turns this off.
    if (reconcile >= 1 && now - last_reconcile >= std::chrono::seconds(reconcile)) {
      for (auto& slot : slots) (slot.source->archive ? slot.reopen : slot.dirty) = true;
      for (auto& dir : pack_dirs) dir.dirty = true;
      rescan_wanted = true;
      last_reconcile = now;
    }
    if (rescan_wanted && now - last_change >= std::chrono::milliseconds(debounce)) {
      rescan_sources();
      // After a rescan, reopen is left set only on archives whose stamp has not settled; they get
      // another full debounce before the next look.
      const bool unstable =
          std::any_of(slots.begin(), slots.end(), [](const SourceSlot& s) { return s.reopen; });
      if (unstable) {
        last_change = now;
      } else {
        rescan_wanted = false;
      }
    }
  }
}

}  // namespace tarvelo::core
