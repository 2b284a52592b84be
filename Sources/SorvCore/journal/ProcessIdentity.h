#pragma once
// The identity of a process: a text that stays the same for the life of the process and
// that no other process, before or after a restart, can have. The journal stores it as
// the owner of a run and later asks whether that owner still runs, so that a run another
// live process is working on is left alone and one whose process has gone is settled.
//
// Text: "<boot>:<pid>:<start>", three plain decimal integers.
//  - boot: the boot's identity (the first 15 hexadecimal digits of the kernel's random
//    boot id, read as a number); fixed for the whole boot, unlike the boot time the
//    kernel derives from the wall clock, which moves when the clock is stepped;
//  - pid: the process id;
//  - start: the process's start, in microseconds after boot (from the clock ticks the
//    kernel records, which no clock step changes).
// A zombie (ended, not yet reaped) has no identity: it is not alive.
//
// Stateless apart from `current`, which is computed once. Any thread may call these;
// nothing throws. Both programs must run in the same process-id namespace to see each
// other as alive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorv::ProcessIdentity {

/// This process's identity, computed on first use and then kept. When its own start
/// cannot be read it is "<boot>:<pid>:0".
const std::string& current();

/// The start of the process in microseconds after boot; absent when there is no such
/// (living) process or it cannot be read.
std::optional<std::int64_t> startTime(std::int32_t pid);

/// The boot's identity as a non-negative number; 0 when it cannot be read. Read afresh
/// on every call.
std::int64_t bootTime();

/// The identity of that process now; absent when its start cannot be read.
std::optional<std::string> identity(std::int32_t pid);

/// The three-part text of the given values.
std::string format(std::int64_t boot, std::int32_t pid, std::int64_t start);

/// Whether the process the text names still runs: its pid names a process now whose
/// identity is exactly this text. A malformed text is not alive.
bool isAlive(std::string_view identityText);

} // namespace sorv::ProcessIdentity
