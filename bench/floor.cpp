// SPDX-License-Identifier: MIT
// The least a static C program can cost to start: the floor that
// bench/startup measures timestamp against.  Written in C++ and linked as
// C, as timestamp is, so that the project needs no C compiler.
int main()
{
	return 0;
}
