// SPDX-License-Identifier: MIT
// The kernel's floor: a static program with no C library at all, whose
// entry point only exits.  Nothing a program does costs less to start
// on this kernel: bench/startup measures timestamp against it.
extern "C" [[noreturn]] void _start()
{
#ifdef __x86_64__
	asm volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall"); // exit(0)
#elif defined(__i386__)
	asm volatile("mov $1, %eax\n\txor %ebx, %ebx\n\tint $0x80"); // exit(0)
#elif defined(__aarch64__)
	asm volatile("mov x8, #93\n\tmov x0, #0\n\tsvc #0"); // exit(0)
#else
#error "bench/CMakeLists.txt builds the kernel's floor only where it has its exit call"
#endif
	__builtin_unreachable();
}
