/* The least a static C program can cost to start: the floor that
 * bench/startup measures timestamp against. */
int main(void)
{
	return 0;
}
