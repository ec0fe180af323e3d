/* A library the loader tests open; it only answers who it is. */
int vq_test_plugin_answer(void) { return 42; }
