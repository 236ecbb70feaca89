/* Six exported functions returning 1..6; the gap build leaves out the third. */
int fx_one(void) { return 1; }
int fx_two(void) { return 2; }
#ifndef KXTEST_WITHOUT_THIRD
int fx_three(void) { return 3; }
#endif
int fx_four(void) { return 4; }
int fx_five(void) { return 5; }
int fx_six(void) { return 6; }
