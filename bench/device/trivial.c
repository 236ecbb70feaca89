/* The reference library of the device benchmark: as small as a shared library gets. */
int kxbench_trivial(void) { return 0; }
