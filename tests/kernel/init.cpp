// SPDX-License-Identifier: MIT
// /init of the initramfs that tests/kernel/run boots: runs the command
// named in /command (its words, each ended by a NUL) in /tmp, on the
// initramfs itself, which is writable, with its standard output and
// error in files; ends it if it runs past its time limit; then writes
// both and how it ended to the console, hex-encoded so that no terminal
// setting can change a byte, each line marked with the token from /token,
// and powers the machine off.  The token is read and deleted before the
// command starts, so nothing the command writes can pass for the result,
// and the command runs without privileges (as nobody, with no
// capabilities), so that it cannot read the token out of this process's
// memory.  A line says that /init has started, by which the host knows
// the kernel came up; a command that writes more than its output limit
// is ended, and only the end of what it wrote comes back.

// C headers: this builds against the program's C library.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Far more than the whole suite takes on a loaded machine, and less than
// tests/kernel/run waits for the machine, so what the command wrote
// still comes back.
constexpr int limit_s = 150;
// Far more than the suite writes, and little enough to cross the emulated
// console quickly: of a run that wrote more, the last part comes back.
constexpr off_t output_limit = 4 << 20;
constexpr off_t flood_tail = 64 << 10;
// Whom the command runs as: nobody.
constexpr uid_t nobody = 65534;

char token[65];

void hex(int fd, off_t from, off_t length)
{
	unsigned char buf[4096];
	(void)lseek(fd, from, SEEK_SET);
	ssize_t n = 0;
	while (length > 0 && (n = read(fd, buf, length < off_t{sizeof buf} ? static_cast<size_t>(length) : sizeof buf)) > 0) {
		for (ssize_t i = 0; i < n; ++i)
			(void)printf("%02x", buf[i]);
		length -= n;
	}
}

// Where the last line that starts a test begins in the file `fd`, or -1.
off_t last_test_started(int fd)
{
	static const char mark[] = "\n[ RUN      ] ";
	constexpr off_t overlap = sizeof mark - 1;
	static char buf[65536];
	off_t found = -1;
	off_t at = 0;
	ssize_t n = 0;
	while ((n = pread(fd, buf, sizeof buf, at)) > overlap) {
		for (ssize_t i = 0; i + overlap <= n; ++i)
			if (memcmp(buf + i, mark, static_cast<size_t>(overlap)) == 0)
				found = at + i + 1;
		at += n - overlap;
	}
	return found;
}

// Writes the file at `path`, hex-encoded on one marked line: all of it,
// or of a flood, the line that started the last test and the end.
void dump(const char *marker, const char *path, bool flooded)
{
	(void)printf("\n@@%s %s ", token, marker);
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd >= 0) {
		off_t size = lseek(fd, 0, SEEK_END);
		off_t tail = flooded && size > flood_tail ? size - flood_tail : 0;
		off_t started = flooded ? last_test_started(fd) : -1;
		if (started >= 0 && started < tail) {
			hex(fd, started, 256);
			(void)printf("%s", "0a2e2e2e0a"); // "\n...\n" between the two
		}
		hex(fd, tail, size - tail);
		close(fd);
	}
	(void)printf("\n");
}

off_t size_of(const char *path)
{
	struct stat st{};
	return stat(path, &st) == 0 ? st.st_size : 0;
}

double now()
{
	timespec t{};
	(void)clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main()
{
	(void)mount("proc", "/proc", "proc", 0, nullptr);
	(void)mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
	// Terminals, for the tests whose program writes to one.
	(void)mkdir("/dev/pts", 0755);
	(void)mount("devpts", "/dev/pts", "devpts", 0, "ptmxmode=0666,mode=0620");
	(void)printf("\n@@init: started\n");
	(void)fflush(stdout);
	// The unprivileged command reads the initramfs, writes in /tmp, and
	// may write to the console, as anything in a guest may.
	(void)chmod("/", 0755);
	(void)chmod("/tmp", 01777);
	(void)chmod("/dev/console", 0666);

	int fd = open("/token", O_RDONLY | O_CLOEXEC);
	ssize_t length = fd < 0 ? -1 : read(fd, token, sizeof token - 1);
	token[length > 0 ? length : 0] = '\0';
	if (fd >= 0)
		close(fd);
	(void)unlink("/token");

	static char words[65536];
	char *argv[256] = {};
	fd = open("/command", O_RDONLY | O_CLOEXEC);
	ssize_t size = fd < 0 ? -1 : read(fd, words, sizeof words - 1);
	int argc = 0;
	for (ssize_t i = 0; i < size && argc < 255; i += static_cast<ssize_t>(strlen(words + i)) + 1)
		argv[argc++] = words + i;

	int status = -1;
	bool timed_out = false;
	bool flooded = false;
	pid_t pid = argc > 0 ? fork() : -1;
	if (pid == 0) {
		// A group of its own, so that the limit ends whatever it started.
		(void)setpgid(0, 0);
		// Close-on-exec: the command gets its standard descriptors
		// alone, which dup2 places without the flag.
		int out = open("/tmp/.stdout", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		int err = open("/tmp/.stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
		if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
		    dup2(err, 2) < 0 || chdir("/tmp") != 0)
			_exit(125);
		if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0 ||
		    getuid() != nobody || geteuid() != nobody)
			_exit(125);
		char tmpdir[] = "TMPDIR=/tmp";
		char path[] = "PATH=/bin";
		char *env[] = {tmpdir, path, nullptr};
		execve(argv[0], argv, env);
		_exit(127);
	}
	if (pid > 0) {
		double deadline = now() + limit_s;
		while (waitpid(pid, &status, WNOHANG) == 0) {
			flooded = size_of("/tmp/.stdout") + size_of("/tmp/.stderr") > output_limit;
			timed_out = !flooded && now() > deadline;
			if (flooded || timed_out) {
				(void)kill(-pid, SIGKILL);
				(void)kill(pid, SIGKILL);
				(void)waitpid(pid, &status, 0);
				break;
			}
			timespec pause{0, 20000000};
			(void)nanosleep(&pause, nullptr);
		}
	}
	off_t written = size_of("/tmp/.stdout") + size_of("/tmp/.stderr");
	dump("STDOUT", "/tmp/.stdout", flooded);
	dump("STDERR", "/tmp/.stderr", flooded);
	if (flooded)
		(void)printf("\n@@%s FLOOD %lld\n", token, static_cast<long long>(written));
	else if (timed_out)
		(void)printf("\n@@%s TIMEOUT %d\n", token, limit_s);
	else if (pid > 0 && WIFEXITED(status))
		(void)printf("\n@@%s EXIT %d\n", token, WEXITSTATUS(status));
	else if (pid > 0 && WIFSIGNALED(status))
		(void)printf("\n@@%s SIGNAL %d\n", token, WTERMSIG(status));
	else
		(void)printf("\n@@%s EXIT 125\n", token);
	(void)printf("\n@@%s END\n", token);
	(void)fflush(stdout);
	// The console's serial line may still hold the end of the result,
	// which powering off would lose: wait until it has gone out.
	(void)tcdrain(STDOUT_FILENO);
	sync();
	(void)reboot(RB_POWER_OFF);
	return 0;
}
