// SPDX-License-Identifier: MIT
// /init of the initramfs that tests/kernel/run boots: runs the command
// named in /command (its words, each ended by a NUL) in /tmp, on the
// initramfs itself, which is writable, with its
// standard output and error in files, then writes both and its status to
// the console, hex-encoded between markers so that no terminal setting
// can change a byte, and powers the machine off.

// C headers: this builds against the program's C library.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void dump(const char *marker, const char *path)
{
	(void)printf("\n@@%s ", marker);
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	unsigned char buf[4096];
	ssize_t n = 0;
	while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
		for (ssize_t i = 0; i < n; ++i)
			(void)printf("%02x", buf[i]);
	if (fd >= 0)
		close(fd);
	(void)printf("\n");
}

} // namespace

int main()
{
	(void)mount("proc", "/proc", "proc", 0, nullptr);
	(void)mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);

	static char words[65536];
	char *argv[256] = {};
	int fd = open("/command", O_RDONLY | O_CLOEXEC);
	ssize_t size = fd < 0 ? -1 : read(fd, words, sizeof words - 1);
	int argc = 0;
	for (ssize_t i = 0; i < size && argc < 255; i += static_cast<ssize_t>(strlen(words + i)) + 1)
		argv[argc++] = words + i;

	int status = -1;
	pid_t pid = argc > 0 ? fork() : -1;
	if (pid == 0) {
		int out = open("/tmp/.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int err = open("/tmp/.stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int in = open("/dev/null", O_RDONLY);
		if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
		    dup2(err, 2) < 0 || chdir("/tmp") != 0)
			_exit(125);
		char tmpdir[] = "TMPDIR=/tmp";
		char path[] = "PATH=/bin";
		char *env[] = {tmpdir, path, nullptr};
		execve(argv[0], argv, env);
		_exit(127);
	}
	if (pid > 0)
		(void)waitpid(pid, &status, 0);
	dump("STDOUT", "/tmp/.stdout");
	dump("STDERR", "/tmp/.stderr");
	if (WIFEXITED(status))
		(void)printf("\n@@STATUS %d\n", WEXITSTATUS(status));
	else if (WIFSIGNALED(status))
		(void)printf("\n@@STATUS %d\n", 128 + WTERMSIG(status));
	else
		(void)printf("\n@@STATUS -1\n");
	(void)fflush(stdout);
	sync();
	(void)reboot(RB_POWER_OFF);
	return 0;
}
