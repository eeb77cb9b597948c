/* A library whose one function is called after the library was closed. */
int crash_plugin_answer(void) { return 42; }
