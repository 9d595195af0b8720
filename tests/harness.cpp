// SPDX-License-Identifier: MIT
// The behaviour tests' harness; see harness.h.  Everything a case sets up
// for the program happens between fork and exec: the descriptors, the
// signals, a file-size limit, and, for a refused clock, a seccomp filter
// and the auxiliary vector's pointer to the vDSO hidden.

#include "harness.h"
#include "programs.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string_view>

namespace harness {
namespace {

// The programs run under the build's emulator, if it has one, but on the
// target's own kernel, where they run natively.
bool emulated()
{
	return std::size(std::initializer_list<const char *>{EMULATOR}) != 0 && !on_target_kernel;
}

// How long a run may take before the harness ends it: far more than a
// healthy run needs, even on a loaded machine, emulated or on an emulated
// kernel, and short enough that a program that hangs in every test fails
// the whole suite in a few minutes.  A sanitized program's exit scans its
// memory for leaks, which took more than 2 s on two loaded CPUs.
int limit_ms()
{
	return emulated() || SANITIZED_BUILD ? 10000 : on_target_kernel ? 3000 : 2000;
}

int remaining_ms(std::chrono::steady_clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
	return static_cast<int>(std::max<long long>(0, left.count()));
}

// How a run ended, as the harness saw it.
enum class End : std::uint8_t {
	Exited,        // the program exited, and its output closed
	StillRunning,  // the program was still running at the deadline
	LeftHolder,    // the program exited, but something it started holds its output open
	StatusLost,    // the program's exit status could not be collected
};

// After the program exits, how long its output may take to close: a
// process of its own still holding the pipe is a fault of the program's.
std::chrono::milliseconds close_grace()
{
	return std::chrono::milliseconds(emulated() ? 2000 : 500);
}

struct Ending {
	End end = End::Exited;
	int status = 0; // as waitpid gave it
	int lost = 0;   // waitpid's errno, where it gave none
};

// The fields of the stat line of `pid` after its name (its state, its
// parent, its process group, ...), or nothing where it is gone.
std::istringstream stat_fields(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string text{std::istreambuf_iterator<char>(stat), {}};
	std::size_t end = text.rfind(')');
	return std::istringstream(end == std::string::npos ? "" : text.substr(end + 1));
}

// Whether the program `pid` sleeps in a system call that writes, as it
// does on a full pipe: the kernel's word for its state, and, where the
// program's system calls are this process's own (not emulated), the
// call it is in.  (An emulator sleeps only in the guest's calls.)
bool waits_to_write(pid_t pid)
{
	std::string state;
	if (!(stat_fields(pid) >> state) || state != "S")
		return false;
	if (emulated())
		return true;
	std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
	long call = -1;
	if (!(syscall >> call))
		return false;
	return call == SYS_write || call == SYS_writev;
}

// Why this process cannot trace the programs it starts: an emulated one
// (the emulator does not pass ptrace on), or one it starts while traced
// itself (strace -f, a debugger), which cannot be traced twice.
// (Asked of every run, and true of the whole of this process's life, so
// read once.)
std::optional<std::string> why_programs_cannot_be_traced()
{
	static const std::optional<std::string> why = []() -> std::optional<std::string> {
		if (emulated())
			return "an emulated program cannot be traced by the harness";
		std::ifstream status("/proc/self/status");
		std::string line;
		while (std::getline(status, line))
			if (line.starts_with("TracerPid:") && std::stol(line.substr(10)) != 0)
				return "this test runs under a tracer, and the program cannot be traced twice";
		return std::nullopt;
	}();
	return why;
}

// The write(2)-like calls the traced program `pid`, stopped at its exit,
// made (-1 where the kernel does not say).  Counted by the kernel, they
// show a second write to any output, where a terminal or a file would
// give the bytes of both as one.  (Read at the stop: a zombie's count is
// root's alone to read.)
int write_calls(pid_t pid)
{
	std::ifstream io("/proc/" + std::to_string(pid) + "/io");
	std::string name;
	long long value = 0;
	while (io >> name >> value)
		if (name == "syscw:")
			return static_cast<int>(value);
	return -1;
}

// The calls that read the clock: 32-bit targets have a second one, for
// 64-bit time, and the newest (riscv32) have only that one.
constexpr std::uint32_t clock_calls[] = {
#ifdef __NR_clock_gettime
	__NR_clock_gettime,
#endif
#ifdef __NR_clock_gettime64
	__NR_clock_gettime64,
#endif
};

// What the harness does at the traced program's system calls: record
// them, and answer its queries of the calendar clock.
struct Tracing {
	bool calls = false;
	std::optional<Time> clock{};
	long query = -1;         // the clock call the program is in, if any
	std::uint64_t where = 0; // the address of the record it fills
	bool failed = false;     // an answer could not be written
	[[nodiscard]] bool stepped() const { return calls || clock; }
};

// Writes the harness's time into the record of the clock query the
// program is in, as that call fills it: two 64-bit numbers for the
// 64-bit time call, else two longs (the kernel's own timespec, 32-bit on
// a 32-bit target).
bool write_time(pid_t pid, const Tracing &t)
{
	const Time &time = *t.clock;
	const long native[2] = {static_cast<long>(time.sec), static_cast<long>(time.nsec)};
	[[maybe_unused]] const std::int64_t wide[2] = {time.sec, time.nsec};
	const void *record = native;
	std::size_t size = sizeof native;
	bool fits = native[0] == time.sec && native[1] == time.nsec;
#ifdef __NR_clock_gettime64
	if (t.query == __NR_clock_gettime64) {
		record = wide;
		size = sizeof wide;
		fits = true;
	}
#endif
	if (!fits)
		return false;
	std::string mem = "/proc/" + std::to_string(pid) + "/mem";
	int fd = open(mem.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	ssize_t wrote = pwrite(fd, record, size, static_cast<off_t>(t.where));
	close(fd);
	return wrote == static_cast<ssize_t>(size);
}

// A stop of the traced program: at its exit, its count of writes is
// read and it is let go; at a system call (where they are traced), the
// call is recorded, and a query of the calendar clock that the kernel
// answered is answered again with the harness's time; at a signal, the
// signal is passed on.
void pass_stop(pid_t pid, int stop, Result &r, Tracing &t)
{
	long resume = t.stepped() ? PTRACE_SYSCALL : PTRACE_CONT;
	if (stop >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
		r.write_calls = write_calls(pid);
		(void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
	} else if (WSTOPSIG(stop) == (SIGTRAP | 0x80)) {
		__ptrace_syscall_info info{};
		if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0) {
			if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
				if (t.calls)
					r.calls.push_back(static_cast<long>(info.entry.nr));
				if (t.clock && std::ranges::find(clock_calls, info.entry.nr) != std::end(clock_calls) &&
				    info.entry.args[0] == CLOCK_REALTIME) {
					t.query = static_cast<long>(info.entry.nr);
					t.where = info.entry.args[1];
				}
			} else if (info.op == PTRACE_SYSCALL_INFO_EXIT && t.query >= 0) {
				if (info.exit.is_error == 0) {
					if (write_time(pid, t))
						++r.clock_answers;
					else
						t.failed = true;
				}
				t.query = -1;
			}
		}
		(void)ptrace(static_cast<__ptrace_request>(resume), pid, nullptr, nullptr);
	} else {
		(void)ptrace(static_cast<__ptrace_request>(resume), pid, nullptr, WSTOPSIG(stop));
	}
}

// Waits for the program to end, passing its stops on: its status.
int collect(pid_t pid, Result &r, Tracing &t)
{
	int status = 0;
	for (;;) {
		pid_t done = waitpid(pid, &status, 0);
		if (done < 0 && errno == EINTR)
			continue;
		if (done != pid || !WIFSTOPPED(status))
			return status;
		pass_stop(pid, status, r, t);
	}
}

// Reads the program's stdout (if open) and stderr (the pipes' read ends)
// into `r` until both end, and collects its status, until the deadline;
// with `hold`, stdout only once the program waits to write, or has
// exited.  From a pipe in packet mode each read gives what one write
// gave, at most PIPE_BUF bytes.
Ending await(pid_t pid, const std::array<int, 2> pipes, Result &r, std::chrono::steady_clock::time_point deadline,
             bool hold, Tracing &t)
{
	pollfd fds[2] = {{.fd = pipes[0], .events = POLLIN, .revents = 0},
	                 {.fd = pipes[1], .events = POLLIN, .revents = 0}};
	char buf[PIPE_BUF];
	Ending e;
	int &lost = e.lost;
	bool exited = false;
	auto until = deadline;
	for (;;) {
		if (!exited) {
			int got = 0;
			pid_t done = waitpid(pid, &got, WNOHANG);
			if (done == pid && WIFSTOPPED(got)) {
				pass_stop(pid, got, r, t);
				continue;
			}
			if (done == pid || (done < 0 && errno != EINTR)) {
				e.status = got;
				lost = done < 0 ? errno : 0;
				exited = true;
				until = std::min(deadline, std::chrono::steady_clock::now() + close_grace());
			}
		}
		if (hold && (exited || waits_to_write(pid)))
			hold = false;
		fds[0].events = hold ? 0 : POLLIN;
		bool open = fds[0].fd >= 0 || fds[1].fd >= 0;
		if (exited && !open) {
			e.end = lost != 0 ? End::StatusLost : End::Exited;
			return e;
		}
		if (remaining_ms(until) == 0) {
			for (pollfd &p : fds)
				if (p.fd >= 0)
					close(p.fd);
			if (!exited)
				e.end = End::StillRunning;
			else if (lost != 0)
				e.end = End::StatusLost;
			else
				e.end = End::LeftHolder;
			return e;
		}
		// In slices while the program runs, so that its exit is seen.
		int ready = poll(fds, 2, exited ? remaining_ms(until) : std::min(remaining_ms(until), t.stepped() ? 1 : 5));
		if (ready < 0 && errno == EINTR)
			continue;
		for (pollfd &p : fds) {
			if (ready <= 0 || p.fd < 0 || p.revents == 0 || (hold && &p == &fds[0]))
				continue;
			ssize_t n = read(p.fd, buf, sizeof buf);
			if (n > 0 && &p == &fds[0])
				r.writes.emplace_back(buf, static_cast<size_t>(n));
			else if (n > 0)
				r.err.append(buf, static_cast<size_t>(n));
			else if (n == 0 || errno != EINTR) {
				close(p.fd);
				p.fd = -1;
			}
		}
	}
}

// Leaves the program only its standard descriptors: one it inherited from
// whatever started the suite (a script's copy of its output) would let
// anything the program leaves behind hold that open.  Called between
// fork and exec, with `max` counted before the fork.
void close_from_3(int max)
{
#ifdef SYS_close_range
	if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
		return;
#endif
	for (int fd = 3; fd < max; ++fd)
		(void)close(fd);
}

std::string joined(const std::vector<std::string> &chunks)
{
	std::string text;
	for (const std::string &chunk : chunks)
		text += chunk;
	return text;
}

// The form execve takes a list of strings in: pointers to them, then a
// null pointer.
std::vector<char *> c_strings(std::vector<std::string> &strings)
{
	std::vector<char *> pointers;
	pointers.reserve(strings.size() + 1);
	std::ranges::transform(strings, std::back_inserter(pointers), [](std::string &s) { return s.data(); });
	pointers.push_back(nullptr);
	return pointers;
}

// What a sandbox does to the clock: clock_gettime fails.  Only
// for programs of this process's own architecture: the filter names its
// system calls, and so the architecture the kernel reports with them
// (TEST_AUDIT_ARCH, from <linux/audit.h>, which the build takes from the
// table of targets).
#ifdef TEST_AUDIT_ARCH
constexpr std::uint32_t audit_arch = TEST_AUDIT_ARCH;
constexpr bool audit_arch_known = true;
#else
constexpr std::uint32_t audit_arch = 0;
constexpr bool audit_arch_known = false;
#endif

// Called between fork and exec, so it builds the filter in place.
bool refuse_clock_gettime(int error)
{
	constexpr std::size_t calls = std::size(clock_calls);
	sock_filter filter[calls + 5] = {};
	std::size_t n = 0;
	filter[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
	filter[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, audit_arch, 0, calls + 1);
	filter[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
	// Each match jumps over the calls left and the allowing return.
	std::size_t left = calls;
	for (std::uint32_t call : clock_calls) {
		--left;
		filter[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, static_cast<std::uint8_t>(left + 1), 0);
	}
	filter[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
	filter[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
	sock_fprog program{.len = static_cast<unsigned short>(n), .filter = filter};
	return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
	       prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The C library reads the clock through the vDSO, where no filter reaches,
// and falls back to the system call only without one.  While `pid` is
// stopped at its exec, turn the auxiliary vector's pointer to the vDSO,
// on its stack, into an entry the C library skips.
bool hide_vdso(pid_t pid)
{
	std::string proc = "/proc/" + std::to_string(pid);
	unsigned long vdso = 0;
	{
		std::ifstream auxv(proc + "/auxv", std::ios::binary);
		unsigned long entry[2];
		while (auxv.read(reinterpret_cast<char *>(entry), sizeof entry))
			if (entry[0] == AT_SYSINFO_EHDR)
				vdso = entry[1];
	}
	if (vdso == 0)
		return true; // nothing to hide
	// Only what exec wrote is read: from the start of the stack (field 28
	// of the stat line, where argc lies) to the mapping's end.  Reading
	// the untouched pages below it maps the zero page there, which a
	// kernel of the table frees once a later mprotect of the stack
	// (glibc's loader makes one) has cleared its mark (docs/targets.md).
	unsigned long from = 0, to = 0;
	{
		std::istringstream fields = stat_fields(pid);
		std::string skipped;
		for (int field = 3; field < 28 && fields >> skipped; ++field) {
		}
		fields >> from;
		std::ifstream maps(proc + "/maps");
		std::string line;
		while (std::getline(maps, line))
			if (line.find("[stack]") != std::string::npos) {
				char *end = nullptr;
				unsigned long low = std::strtoul(line.c_str(), &end, 16);
				to = std::strtoul(end + 1, nullptr, 16);
				if (from < low || from >= to)
					from = 0;
			}
		from -= from % sizeof(unsigned long);
	}
	if (from == 0 || to <= from)
		return false;
	int mem = open((proc + "/mem").c_str(), O_RDWR | O_CLOEXEC);
	if (mem < 0)
		return false;
	std::vector<unsigned long> stack((to - from) / sizeof(unsigned long));
	bool hidden = false;
	if (pread(mem, stack.data(), stack.size() * sizeof stack[0], static_cast<off_t>(from)) ==
	    static_cast<ssize_t>(stack.size() * sizeof stack[0])) {
		for (std::size_t i = 0; i + 1 < stack.size() && !hidden; ++i) {
			if (stack[i] == AT_SYSINFO_EHDR && stack[i + 1] == vdso) {
				unsigned long ignore = AT_IGNORE;
				hidden = pwrite(mem, &ignore, sizeof ignore,
				                static_cast<off_t>(from + (i * sizeof stack[0]))) == sizeof ignore;
			}
		}
	}
	close(mem);
	return hidden;
}

// The processes this one is the parent of: once the program has ended,
// what it left behind, whatever its session or group, since this process
// is their subreaper.
std::vector<pid_t> children()
{
	std::ifstream list("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/children");
	std::vector<pid_t> pids;
	long pid = 0;
	while (list >> pid)
		pids.push_back(static_cast<pid_t>(pid));
	return pids;
}

// The process group of `pid`, from its stat line (-1: gone).
long process_group(pid_t pid)
{
	std::string state;
	long parent = 0, group = -1;
	stat_fields(pid) >> state >> parent >> group;
	return group;
}

// Makes descriptor `to` a copy of `from` that stays open across exec.
void place(int from, int to)
{
	if (from == to)
		(void)fcntl(to, F_SETFD, 0);
	else
		(void)dup2(from, to);
}

// A variable of this process's environment as the program gets it: none
// of libfaketime's, nor libfaketime among the libraries to preload (it
// would give a dynamic program a clock that the harness does not read).
std::optional<std::string> passed_on(std::string_view variable)
{
	for (std::string_view name : {"FAKETIME", "NO_FAKE_STAT=", "DONT_FAKE_MONOTONIC="})
		if (variable.starts_with(name))
			return std::nullopt;
	constexpr std::string_view preload = "LD_PRELOAD=";
	if (!variable.starts_with(preload))
		return std::string(variable);
	std::string kept;
	std::string_view list = variable.substr(preload.size());
	while (!list.empty()) {
		std::size_t end = list.find_first_of(": ");
		std::string_view library = list.substr(0, end);
		if (!library.empty() && library.find("libfaketime") == std::string_view::npos)
			kept += (kept.empty() ? "" : ":") + std::string(library);
		list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
	}
	if (kept.empty())
		return std::nullopt;
	return std::string(preload) + kept;
}

} // namespace

timespec real_time()
{
	timespec now{};
#ifdef __NR_clock_gettime64
	std::int64_t record[2] = {0, 0};
	long done = syscall(__NR_clock_gettime64, CLOCK_REALTIME, record);
#else
	long record[2] = {0, 0};
	long done = syscall(__NR_clock_gettime, CLOCK_REALTIME, record);
#endif
	if (done != 0)
		ADD_FAILURE() << "the clock could not be read: " << std::strerror(errno);
	now.tv_sec = static_cast<time_t>(record[0]);
	now.tv_nsec = static_cast<long>(record[1]);
	return now;
}

Result run(const char *program, const Setup &setup)
{
	std::vector<std::string> args;
	if (emulated())
		args = {EMULATOR};
	args.emplace_back(program);
	args.insert(args.end(), setup.args.begin(), setup.args.end());
	// The test's own variables first: getenv finds the first match.
	std::vector<std::string> envs = setup.env;
	for (char **e = environ; *e != nullptr; ++e)
		if (std::optional<std::string> variable = passed_on(*e))
			envs.push_back(*variable);
	std::vector<char *> argv = c_strings(args);
	std::vector<char *> envp = c_strings(envs);

	// A regular file for the size limits, which apply to no other kind,
	// opened here: between fork and exec nothing may allocate.
	bool in_file = setup.out == Stdout::SizeLimit || setup.out == Stdout::SizeLimitIgnored ||
	               setup.out == Stdout::SizeLimitMidLine || setup.out == Stdout::File;
	int file = -1;
	if (in_file) {
		std::string name = temporary_folder() + "/timestamp-test-out.XXXXXX";
		file = mkostemp(name.data(), O_CLOEXEC);
		if (file < 0) {
			ADD_FAILURE() << "mkostemp " << name << ": " << std::strerror(errno);
			return {};
		}
		unlink(name.c_str());
	}

	int out[2] = {-1, -1};
	int err[2] = {-1, -1};
	// O_DIRECT keeps each write to stdout a packet of its own.
	if (pipe2(out, O_CLOEXEC | O_DIRECT) != 0 || pipe2(err, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe: " << std::strerror(errno);
		return {};
	}
	// A full pipe: packets until the kernel takes no more, each a slot
	// of the pipe's own, so that the program's write waits for a slot.
	// Non-blocking only while filling: the flag is the descriptor's,
	// which the program shares.
	std::size_t filler_packets = 0;
	const std::string filler(PIPE_BUF, '\0');
	if (setup.out == Stdout::FullPipe) {
		int flags = fcntl(out[1], F_GETFL);
		(void)fcntl(out[1], F_SETFL, flags | O_NONBLOCK);
		while (write(out[1], filler.data(), filler.size()) == static_cast<ssize_t>(filler.size()))
			++filler_packets;
		if (errno != EAGAIN || filler_packets == 0 || fcntl(out[1], F_SETFL, flags) != 0) {
			ADD_FAILURE() << "the pipe could not be filled: " << std::strerror(errno);
			return {};
		}
	}
	// A terminal: the pseudo-terminal's far end is the program's stdout,
	// raw, so that the line arrives as written (no CR before its LF).
	int terminal = -1;
	int terminal_end = -1;
	if (setup.out == Stdout::Terminal) {
		char name[128];
		termios raw{};
		terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
		if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0 &&
		    ptsname_r(terminal, name, sizeof name) == 0)
			terminal_end = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
		if (terminal_end < 0 || tcgetattr(terminal_end, &raw) != 0) {
			ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
			return {};
		}
		cfmakeraw(&raw);
		(void)tcsetattr(terminal_end, TCSANOW, &raw);
	}
	bool no_reader = setup.out == Stdout::NoReader ||
	                 setup.out == Stdout::NoReaderIgnored;
	if (no_reader) {
		close(out[0]);
		out[0] = -1;
	}

	// What the program leaves behind, even in a session of its own,
	// becomes a child of this process when the program ends (but for an
	// emulated program's: see why_leftovers_cannot_be_seen).
	static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
	if (!subreaper && !emulated())
		ADD_FAILURE() << "this process cannot be its programs' subreaper: " << std::strerror(errno);

	// Traced to its exec, to hide the vDSO from it, or to its exit, to
	// count its writes.
	bool counted = !why_writes_cannot_be_counted(program);
	bool traced = counted || setup.refuse_clock != 0;
	if ((setup.trace_calls || setup.clock) && !counted) {
		ADD_FAILURE() << "the system calls of " << program << " cannot be traced here";
		return {};
	}
	Tracing tracing{.calls = setup.trace_calls, .clock = setup.clock};

	int max_fd = static_cast<int>(std::min(sysconf(_SC_OPEN_MAX), 65536L));
	pid_t pid = fork();
	if (pid < 0) {
		ADD_FAILURE() << "fork: " << std::strerror(errno);
		return {};
	}
	if (pid == 0) {
		// Only async-signal-safe calls between fork and exec.  Every
		// descriptor opened here is close-on-exec, and the others are
		// closed, so only the ones placed at 0, 1 and 2 reach the
		// program; descriptors are closed last, so that no open can
		// land on them.  A process group of its own, so that what the
		// program leaves behind can be ended with it.
		(void)setpgid(0, 0);
		place(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
		switch (setup.out) {
		case Stdout::Pipe:
		case Stdout::HeldPipe:
		case Stdout::FullPipe:
		case Stdout::NoReader:
		case Stdout::NoReaderIgnored:
			place(out[1], 1);
			break;
		case Stdout::DevFull:
			place(open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
			break;
		case Stdout::ReadOnly:
			place(open("/dev/null", O_RDONLY | O_CLOEXEC), 1);
			break;
		case Stdout::Terminal:
			place(terminal_end, 1);
			break;
		case Stdout::File:
			place(file, 1);
			break;
		case Stdout::SizeLimit:
		case Stdout::SizeLimitIgnored:
		case Stdout::SizeLimitMidLine: {
			place(file, 1);
			rlim_t bytes = setup.out == Stdout::SizeLimitMidLine ? 5 : 0;
			rlimit limit{.rlim_cur = bytes, .rlim_max = bytes};
			(void)setrlimit(RLIMIT_FSIZE, &limit);
			break;
		}
		case Stdout::Closed:
			break;
		}
		if (setup.err == Stderr::Pipe)
			place(err[1], 2);
		if (setup.out == Stdout::Closed)
			close(1);
		if (setup.err == Stderr::Closed)
			close(2);
		close_from_3(max_fd);

		(void)signal(SIGPIPE, setup.out == Stdout::NoReaderIgnored ? SIG_IGN : SIG_DFL);
		(void)signal(SIGXFSZ, setup.out == Stdout::SizeLimit ? SIG_DFL : SIG_IGN);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, nullptr);
		if ((setup.refuse_clock != 0 && !refuse_clock_gettime(setup.refuse_clock)) ||
		    (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0))
			_exit(126);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	(void)setpgid(pid, pid);
	close(out[1]);
	close(err[1]);
	// From a terminal, stdout is read at its near end.
	if (terminal >= 0) {
		close(terminal_end);
		close(out[0]);
		out[0] = terminal;
	}
	Result r;
	if (traced) {
		int stop = 0;
		if (waitpid(pid, &stop, 0) != pid || !WIFSTOPPED(stop)) {
			ADD_FAILURE() << "the program did not stop at its exec";
		} else {
			if (setup.refuse_clock != 0 || setup.clock) {
				EXPECT_TRUE(hide_vdso(pid)) << "the vDSO could not be hidden";
			}
			if (counted) {
				long options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
				if (tracing.stepped())
					options |= PTRACE_O_TRACESYSGOOD;
				(void)ptrace(PTRACE_SETOPTIONS, pid, nullptr, options);
				(void)ptrace(tracing.stepped() ? PTRACE_SYSCALL : PTRACE_CONT, pid, nullptr, nullptr);
			} else {
				(void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
			}
		}
	}

	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms());
	Ending ending = await(pid, {out[0], err[0]}, r, deadline,
	                      setup.out == Stdout::HeldPipe || setup.out == Stdout::FullPipe, tracing);
	// What filled the pipe comes first, as it was written.
	if (filler_packets > 0) {
		std::size_t ahead = 0;
		while (ahead < filler_packets && ahead < r.writes.size() && r.writes[ahead] == filler)
			++ahead;
		if (ahead != filler_packets)
			ADD_FAILURE() << "of the " << filler_packets << " packets that filled the pipe, " << ahead
			              << " came back first";
		r.writes.erase(r.writes.begin(), r.writes.begin() + static_cast<std::ptrdiff_t>(ahead));
	}
	End end = ending.end;
	int status = ending.status;
	int lost = ending.lost;
	r.out = joined(r.writes);
	if (tracing.failed)
		ADD_FAILURE() << "the harness's time could not be written into the clock record of " << program;
	std::string wrote = " it had written to stdout " + testing::PrintToString(r.out) +
	                    " and to stderr " + testing::PrintToString(r.err);
	// Whatever the program started and left running goes with it.
	(void)kill(-pid, SIGKILL);
	if (end == End::StillRunning) {
		(void)kill(pid, SIGKILL);
		status = collect(pid, r, tracing);
		ADD_FAILURE() << program << " was still running after " << limit_ms() / 1000
		              << " s, and was killed;" << wrote;
	} else if (end == End::LeftHolder) {
		ADD_FAILURE() << program << " exited, but left a process holding its output;" << wrote;
	} else if (end == End::StatusLost) {
		ADD_FAILURE() << "the exit status of " << program << " was lost (waitpid: "
		              << std::strerror(lost) << ");" << wrote;
	}
	// A process out of the reach of that kill, in a group of its own: a
	// fault of the program's.  Those of its group are ended with it, and
	// were reported above if they held its output.
	for (pid_t left : children()) {
		if (process_group(left) != pid)
			ADD_FAILURE() << program << " left a process running, " << left
			              << ", in a process group of its own;" << wrote;
		(void)kill(left, SIGKILL);
		while (waitpid(left, nullptr, 0) < 0 && errno == EINTR) {
		}
	}
	// Apart: a program that exits 141 has not been killed by SIGPIPE.
	if (end != End::StatusLost && WIFEXITED(status))
		r.status = WEXITSTATUS(status);
	else if (end != End::StatusLost && WIFSIGNALED(status))
		r.signal = WTERMSIG(status);
	if (file >= 0) {
		char buf[64];
		ssize_t n = pread(file, buf, sizeof buf, 0);
		if (n > 0)
			r.file.assign(buf, static_cast<std::size_t>(n));
		close(file);
	}
	return r;
}

namespace {

// A count written the plain way: digits only, no padding.
bool is_plain_count(std::string_view digits)
{
	return !digits.empty() &&
	       digits.find_first_not_of("0123456789") == std::string_view::npos &&
	       (digits == "0" || digits.front() != '0');
}

} // namespace

std::optional<timespec> parse_time_line(const std::string &text)
{
	if (text.empty() || text.back() != '\n')
		return std::nullopt;
	std::string_view line(text.data(), text.size() - 1);
	std::size_t dot = line.find('.');
	if (dot == std::string_view::npos)
		return std::nullopt;
	std::string_view seconds = line.substr(0, dot);
	std::string_view nanoseconds = line.substr(dot + 1);
	std::string_view magnitude = seconds;
	if (!magnitude.empty() && magnitude.front() == '-')
		magnitude.remove_prefix(1);
	if (!is_plain_count(magnitude) || seconds == "-0" ||
	    !is_plain_count(nanoseconds) || nanoseconds.size() > 9)
		return std::nullopt;
	timespec t{};
	t.tv_sec = static_cast<time_t>(std::stoll(std::string(seconds)));
	t.tv_nsec = static_cast<long>(std::stoll(std::string(nanoseconds)));
	return t;
}

long long total_nanoseconds(const timespec &t)
{
	return (static_cast<long long>(t.tv_sec) * 1000000000LL) + t.tv_nsec;
}


std::string temporary_folder()
{
	const char *tmpdir = std::getenv("TMPDIR");
	return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : ".";
}

std::vector<std::string> test_locale_env()
{
	std::vector<std::string> env{"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
	if (*TEST_LOCALE_DIR != '\0')
		env.push_back(std::string("LOCPATH=") + TEST_LOCALE_DIR);
	return env;
}

std::optional<std::string> why_the_test_locale_is_missing()
{
	if (std::string_view(TIMESTAMP_LIBC) != "glibc")
		return std::nullopt;
	std::string why = "no de_DE.UTF-8 locale for this glibc build: ";
	if (*TEST_LOCALE_MISSING != '\0')
		return why + TEST_LOCALE_MISSING;
	// Loaded by a program of the program's own C library, as the
	// program would load it.
	Result r = run(FIXTURE_BIN, {.args = {"locale"}, .env = test_locale_env()});
	if (r.status != 0 || r.out != ", .\n")
		return why + "the one in " + TEST_LOCALE_DIR + " gave the decimal point and thousands separator " +
		       testing::PrintToString(r.out) + " (status " + std::to_string(r.status) + ", stderr " +
		       testing::PrintToString(r.err) + ")";
	return std::nullopt;
}

std::optional<std::string> why_writes_cannot_be_counted(const char *program)
{
	if (std::optional<std::string> why = why_programs_cannot_be_traced())
		return why;
	// The fixture and the no-memory double are built without sanitizers.
	if (SANITIZED_BUILD && std::string_view(program) != FIXTURE_BIN && std::string_view(program) != NOMALLOC_BIN)
		return "a sanitized program cannot run traced by the harness, as its LeakSanitizer does not work under ptrace";
	return std::nullopt;
}

std::optional<std::string> why_calls_cannot_be_traced(const char *program)
{
	return why_writes_cannot_be_counted(program);
}

std::string call_name(long call)
{
	struct Name {
		long call;
		const char *name;
	};
	static const Name names[] = {
#define NAME(call) {__NR_##call, #call}
#ifdef __NR_nanosleep
		NAME(nanosleep),
#endif
#ifdef __NR_clock_nanosleep
		NAME(clock_nanosleep),
#endif
#ifdef __NR_clock_nanosleep_time64
		NAME(clock_nanosleep_time64),
#endif
#ifdef __NR_fork
		NAME(fork),
#endif
#ifdef __NR_vfork
		NAME(vfork),
#endif
		NAME(clone),
#ifdef __NR_clone3
		NAME(clone3),
#endif
#ifdef __NR_open
		NAME(open),
#endif
		NAME(openat),
		NAME(read),
		NAME(write),
		NAME(writev),
		NAME(close),
		NAME(ioctl),
		NAME(setsid),
		NAME(kill),
		NAME(execve),
		NAME(rt_sigprocmask),
		NAME(rt_sigaction),
		NAME(getpid),
		NAME(mprotect),
		NAME(munmap),
#ifdef __NR_mmap
		NAME(mmap),
#endif
#ifdef __NR_brk
		NAME(brk),
#endif
#undef NAME
	};
	const Name *found = std::ranges::find_if(names, [call](const Name &name) { return name.call == call; });
	return found != std::end(names) ? found->name : "system call " + std::to_string(call);
}

std::optional<std::string> why_leftovers_cannot_be_seen()
{
	if (emulated())
		return "an emulated program runs in its emulator's processes, which cannot make the harness their subreaper";
	return std::nullopt;
}

std::optional<std::string> why_no_terminal()
{
	// Asked of each terminal case, and true of the whole run: read once.
	static const std::optional<std::string> why = []() -> std::optional<std::string> {
		int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
		const char *step = "posix_openpt";
		int end = -1;
		if (terminal >= 0) {
			char name[128];
			if (grantpt(terminal) != 0)
				step = "grantpt";
			else if (unlockpt(terminal) != 0)
				step = "unlockpt";
			else if (ptsname_r(terminal, name, sizeof name) != 0)
				step = "ptsname_r";
			else if ((end = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0)
				step = "open";
		}
		int error = errno;
		if (end >= 0)
			close(end);
		if (terminal >= 0)
			close(terminal);
		if (end >= 0)
			return std::nullopt;
		return std::string("no pseudo-terminal can be opened here (") + step + ": " + std::strerror(error) + ")";
	}();
	return why;
}

std::optional<std::string> why_the_clock_cannot_be_refused()
{
	if (emulated())
		return "an emulated program reads the clock through its emulator";
	if constexpr (!audit_arch_known)
		return "no seccomp audit architecture is known for this machine";
	// The harness hides the vDSO by tracing the program to its exec.
	if (std::optional<std::string> why = why_programs_cannot_be_traced())
		return why;
	if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0 && errno == EINVAL)
		return "the kernel has no seccomp";
	return std::nullopt;
}

} // namespace harness
