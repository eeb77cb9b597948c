/*
 * Keeps the state of a host session behind impl_ and answers questions about its DLLs, units and
 * sound sets. Messages gather in pending_text until take_text removes them, in pieces if the
 * caller sets a size. A DLL call is bracketed by begin_call and end_call, and a fault in it ends
 * in report_dll_crash, which switches the DLL off and adds a message. Addresses coming from
 * outside are looked up among the known records instead of being dereferenced.
 */
#include "tarvelo/dllhost/host/dll_session.h"

#include <cstdlib>

#include <tarvelo/dllhost/protocol.h>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/code_address.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

namespace {

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

}  // namespace

DllSession::DllSession() : impl_(std::make_unique<Impl>()) {
  impl_->name_check = std::getenv("TARVELO_DLLHOST_NAME_CHECK") != nullptr;
  // The newest session becomes the current one, together with its name cache.
  current_session_ = this;
  NameCache::make_current(&impl_->name_cache);
}

DllSession::~DllSession() {
  // An older session destroyed after a newer one was made must not clear the newer one's pointers.
  if (current_session_ != this) return;
  current_session_ = nullptr;
  NameCache::make_current(nullptr);
}

void DllSession::append_text(std::u16string_view line) {
  std::u16string& text = impl_->pending_text;
  // Checked before appending, so the text can pass the limit by one line; further lines are
  // dropped until the text is taken.
  if (text.size() > PENDING_TEXT_LIMIT) return;
  text += line;
  text += u'\n';
}

void DllSession::trace_once(std::u16string_view key, std::u16string_view line) {
  // Read at every call, so the trace can be switched on while the host runs.
  if (std::getenv("TARVELO_DLLHOST_TRACE") == nullptr) return;
  for (const std::u16string& k : impl_->trace_keys)
    if (k == key) return;
  // The key is remembered only when tracing is on, so a line skipped earlier can still appear
  // after the trace is switched on.
  impl_->trace_keys.emplace_back(key);
  append_text(line);
}

const std::u16string& DllSession::pending_text() const { return impl_->pending_text; }

std::u16string DllSession::take_text() { return std::exchange(impl_->pending_text, {}); }

std::u16string DllSession::take_text(std::size_t units) {
  std::u16string& text = impl_->pending_text;
  if (text.size() <= units) return take_text();
  std::size_t n = units;
  // Keeps a surrogate pair whole: with units = 10 and a high surrogate at index 9, only 9 units
  // are taken. A limit of 1 takes nothing from longer text that starts with a pair, so callers
  // need at least 2 to be sure of progress.
  if (n > 0 && high_surrogate(text[n - 1])) --n;
  std::u16string head = text.substr(0, n);
  text.erase(0, n);
  return head;
}

const DllRecord* DllSession::find_dll(std::u16string_view path) const {
  const DllRecord* found = nullptr;
  // The search does not stop at a match, so of several records with the same path the last one is
  // returned.
  for (const auto& d : impl_->dlls)
    if (equal_ignoring_case(d->path, path)) found = d.get();
  return found;
}

bool DllSession::knows_dll(const void* record) const {
  for (const auto& d : impl_->dlls)
    if (d.get() == record) return true;
  return false;
}

const std::vector<std::unique_ptr<DllRecord>>& DllSession::dlls() const { return impl_->dlls; }

void DllSession::report_dll_crash(DllRecord& dll, std::u16string_view entry, std::uint32_t code) {
  // From here on callable() returns false for this DLL.
  dll.switched_off = true;
  const FaultRecord& fault = fault_record();
  std::u16string where = describe_code_address(fault.code_address);
  // The access kind and data address are used only for an access violation that carries at least
  // two parameters.
  if (code == exception_code::access_violation && fault.parameter_count >= 2) {
    const char* kind = fault.access_kind == ACCESS_WRITE     ? "writing"
                       : fault.access_kind == ACCESS_EXECUTE ? "executing"
                                                             : "reading";
    where += u", " + ascii(kind) + u" " + code_text(fault.data_address);
  }
  append_text(u"DLL " + dll.path + u": " + std::u16string(entry) + u" crashed (" + code_text(code) + u" at " +
              where + u"); the DLL is switched off");
#ifdef TARVELO_DLLHOST_WINE
  // Under Wine the overflow used up the stack's guard page: a second one would end the host.
  if (code == exception_code::stack_overflow)
    append_text(u"DLL " + dll.path +
                u": it overflowed the stack; it stays switched off, as the stack's guard is spent");
#endif
}

// The record is not owned: it must outlive the calls made while it is set. With null, begin_call
// and end_call do nothing.
void DllSession::set_call_record(CallRecord* record) { impl_->call_record = record; }

void DllSession::begin_call(const DllRecord& dll, std::u16string_view entry) {
  if (impl_->call_record) write_call(*impl_->call_record, dll.path, entry);
}

void DllSession::end_call() {
  if (impl_->call_record) clear_call(*impl_->call_record);
}

const std::vector<std::unique_ptr<UnitRecord>>& DllSession::units() const { return impl_->units; }
const std::vector<std::unique_ptr<TrainRecord>>& DllSession::trains() const { return impl_->trains; }
std::uint32_t DllSession::train_count() const { return impl_->train_count; }
std::int32_t DllSession::entered_unit() const { return impl_->entered_unit; }
std::size_t DllSession::parked_units() const { return impl_->parked_units.size(); }
const std::deque<NamedBlock>& DllSession::named_blocks() const { return impl_->named_blocks; }
bool DllSession::knows_named_block(const void* address) const {
  return address != nullptr && impl_->named_block_addresses.contains(address);
}
NameCache& DllSession::name_cache() { return impl_->name_cache; }
bool DllSession::name_check() const { return impl_->name_check; }

DllRecord* DllSession::valid_dll_handle(const void* dll) const {
  // Shortcut for repeated checks of the same handle. It does not consult the list, so
  // last_valid_dll must be reset when its record leaves impl_->dlls.
  if (dll != nullptr && dll == impl_->last_valid_dll) return impl_->last_valid_dll;
  for (const auto& d : impl_->dlls)
    if (d.get() == dll) return impl_->last_valid_dll = d.get();
  return nullptr;
}

const char16_t* DllSession::pool_text(std::u16string_view text, bool null_when_empty) {
  if (text.empty() && null_when_empty) return nullptr;
  // The pool keeps its own copy, so the pointer does not depend on the caller's view. Pool
  // elements must not move, since a short string may hold its characters inside the object.
  return impl_->string_pool.emplace_back(text).c_str();
}

void DllSession::Impl::set_named_blocks_from(const std::vector<NamedBlock>& blocks, bool append) {
  if (!append) {
    named_blocks.clear();
    named_block_addresses.clear();
  }
  // The stored addresses stay valid while blocks are appended because a deque does not move its
  // elements when growing at the end; a vector would. Without append, all addresses given out
  // before become invalid.
  for (const NamedBlock& b : blocks) named_block_addresses.insert(&named_blocks.emplace_back(b));
}
const std::u16string& DllSession::dll_directory() const { return impl_->dll_directory; }
FrameValues& DllSession::frame_values() { return impl_->frame; }
const FrameValues& DllSession::frame_values() const { return impl_->frame; }

namespace {

// The address serves only as a key, so a stale or foreign pointer simply yields null.
UnitRecord* lookup(const std::unordered_map<const void*, UnitRecord*>& map, const void* address) {
  const auto it = map.find(address);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

UnitRecord* DllSession::unit_of_loco(const void* address) const {
  return lookup(impl_->loco_handles, address);
}
UnitRecord* DllSession::unit_of_cab(const void* address) const { return lookup(impl_->cab_handles, address); }
UnitRecord* DllSession::unit_of_object(const void* address) const {
  return lookup(impl_->object_handles, address);
}

// Takes ownership, so the unit is freed on return, after the handles and pending write-backs
// pointing to it are gone. The maps are searched by value, as several addresses can lead to one
// unit.
void DllSession::Impl::destroy_unit(std::unique_ptr<UnitRecord> unit) {
  if (!unit) return;
  for (auto* map : {&loco_handles, &cab_handles, &object_handles})
    std::erase_if(*map, [&](const auto& entry) { return entry.second == unit.get(); });
  std::erase_if(write_backs, [&](const auto& entry) { return entry.first == unit.get(); });
}

// Stores the current control flags of each unit under the unit's index, so the list has to be
// refreshed when units are added, removed or reordered.
void DllSession::Impl::refresh_watched_flags() {
  watched_flags.resize(units.size());
  for (std::size_t i = 0; i < units.size(); ++i)
    watched_flags[i] = units[i]->loco_u32(LOCO_FLAGS) & CONTROL_FLAGS;
}

}  // namespace tarvelo::dllhost
