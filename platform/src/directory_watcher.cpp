/*
 * Reports changes below a folder through inotify, whose watches cover one folder each and not its
 * subfolders. create watches the whole tree and then starts a thread, which waits on the event
 * queue and a stop descriptor, turns events into paths relative to the root, and adds or drops
 * watches as folders come and go. The callback runs on that thread. The descriptor map is the
 * thread's own once it runs; the owner uses the atomic alive flag and the stop descriptor. After a
 * failure alive stays false and the thread ends, so watching again takes a new watcher.
 */
#include "tarvelo/platform/directory_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarvelo::platform {

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR makes the kernel refuse anything but a folder with ENOTDIR, so a folder swapped for a
// file in the meantime gets no watch.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

struct DirectoryWatcher::Impl {
  fs::path root;
  Callback callback;
  int inotify_fd = -1;
  int stop_fd = -1;
  int root_wd = -1;
  std::unordered_map<int, fs::path> dirs;  // watch descriptor -> folder relative to root
  std::atomic<bool> alive{true};
  std::thread thread;

  ~Impl() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  bool add_watch(const fs::path& relative, bool follow) {
    const fs::path full = relative.empty() ? root : root / relative;
    const int wd = ::inotify_add_watch(inotify_fd, full.c_str(), kMask | (follow ? 0 : IN_DONT_FOLLOW));
    if (wd < 0) return false;
    // Adding a folder that is already watched yields the same descriptor, so this only refreshes
    // its path. That lets overflow walk the whole tree again without doubling watches.
    dirs[wd] = relative;
    if (relative.empty()) root_wd = wd;
    return true;
  }

  // Watches every folder below relative (not through links, as the content walk does). With
  // report set, also names every entry found: they may predate their folder's watch.
  bool watch_tree(const fs::path& relative, bool report) {
    std::error_code ec;
    fs::recursive_directory_iterator it(relative.empty() ? root : root / relative,
                                        fs::directory_options::skip_permission_denied, ec);
    if (ec) return !fs::exists(root / relative);  // gone again already: nothing to watch
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path rel = it->path().lexically_relative(root);
      std::error_code type_ec;
      if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) {
        // ENOENT and ENOTDIR mean the folder went away during the walk, which is no failure. Other
        // errors, such as the limit on watches being reached, would leave part of the tree unseen.
        if (!add_watch(rel, false) && errno != ENOENT && errno != ENOTDIR) return false;
      }
      if (report) callback(DirectoryChange{rel, false});
    }
    return true;
  }

  void forget_tree(const fs::path& relative) {
    for (auto it = dirs.begin(); it != dirs.end();) {
      // Compares whole path parts: for the folder a, the entries a and a/b are dropped while ab
      // stays.
      const auto mismatch =
          std::mismatch(relative.begin(), relative.end(), it->second.begin(), it->second.end());
      // The root has an empty path and is never dropped here; its loss is handled by descriptor.
      if (it->first != root_wd && mismatch.first == relative.end()) {
        ::inotify_rm_watch(inotify_fd, it->first);
        it = dirs.erase(it);
      } else {
        ++it;
      }
    }
  }

  void overflow() {
    // The empty path with the flag set tells the receiver that single changes are unknown and the
    // whole tree may differ.
    callback(DirectoryChange{{}, true});
    // Folders made while events were lost have no watch yet.
    if (!watch_tree({}, false)) alive = false;
  }

  void loop() {
    alignas(inotify_event) char buffer[65536];
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {inotify_fd, POLLIN, 0}};
    while (alive) {
      const int n = ::poll(fds, 2, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        alive = false;
        return;
      }
      // The stop descriptor is looked at first, so a steady stream of events cannot delay the end.
      // Stopping this way leaves alive as it was.
      if (fds[0].revents != 0) return;
      if ((fds[1].revents & POLLIN) == 0) continue;
      const ssize_t len = ::read(inotify_fd, buffer, sizeof buffer);
      if (len < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        alive = false;
        return;
      }
      for (ssize_t at = 0; at < len;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
        // Records vary in length, as len counts the name with its padding: a header of 16 bytes
        // and a len of 16 put the next record 32 bytes on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        handle(*ev);
        if (!alive) return;
      }
    }
  }

  void handle(const inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) {
      overflow();
      return;
    }
    const auto dir = dirs.find(ev.wd);
    // Events already queued for a watch that forget_tree removed still arrive, and so does the
    // IN_IGNORED its removal causes; their descriptor is no longer in the map.
    if (dir == dirs.end()) return;
    if (ev.mask & IN_IGNORED) {
      const bool root_gone = ev.wd == root_wd;
      dirs.erase(dir);
      if (root_gone) alive = false;
      return;
    }
    if (ev.wd == root_wd && (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
      alive = false;  // the owner decides whether the folder can be watched again
      return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) return;  // reported by the parent's watch
    // Without a name the event is about the watched folder itself.
    if (ev.len == 0) return;
    const fs::path relative = dir->second / ev.name;
    callback(DirectoryChange{relative, false});
    if (ev.mask & IN_ISDIR) {
      if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
        // The watch comes before the walk below: an entry made in between is then seen by one or
        // both, so a path may be reported twice but is not missed.
        if (!add_watch(relative, false)) {
          if (errno != ENOENT && errno != ENOTDIR) alive = false;
          return;
        }
        if (!watch_tree(relative, true)) alive = false;
      } else if (ev.mask & (IN_MOVED_FROM | IN_DELETE)) {
        forget_tree(relative);
      }
    }
  }
};

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::create(const fs::path& directory, Callback callback,
                                                           std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->root = directory;
  impl->callback = std::move(callback);
  impl->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  impl->stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->inotify_fd < 0 || impl->stop_fd < 0) {
    if (error) *error = std::string("cannot set up change notification: ") + std::strerror(errno);
    return nullptr;
  }
  if (!impl->add_watch({}, true) || !impl->watch_tree({}, false)) {
    if (error) *error = "cannot open directory for watching";
    return nullptr;
  }
  try {
    // The thread keeps a plain pointer. Moving the unique_ptr into the watcher does not move the
    // Impl, so the pointer holds until the destructor has joined the thread.
    impl->thread = std::thread([p = impl.get()] { p->loop(); });
  } catch (const std::system_error& e) {
    if (error) *error = std::string("cannot start watcher thread: ") + e.what();
    return nullptr;
  }
  return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(std::move(impl)));
}

DirectoryWatcher::DirectoryWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Wakes the poll through the stop descriptor and joins before impl_ is destroyed, since the thread
// uses the descriptors and the map to its end. The callback must not destroy its own watcher: the
// thread would have to join itself.
DirectoryWatcher::~DirectoryWatcher() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->stop_fd, &one, sizeof one);
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool DirectoryWatcher::alive() const { return impl_->alive.load(); }

bool is_network_file_system(const fs::path& path) {
  struct statfs st {};
  // A path that cannot be queried counts as local.
  if (::statfs(path.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x564C:      // NCP
    case 0x01021997:  // 9P
    case 0x65735546:  // FUSE (sshfs and friends)
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
      return true;
    default:
      return false;
  }
}

}  // namespace tarvelo::platform
