/* A library for the loading tests. */
int platform_test_answer(void) { return 42; }
