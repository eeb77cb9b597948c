/* A library that a fake DLL depends on, found only where the host looks for a DLL's dependencies:
 * the DLL's own folder, then the DLL search folder. */

__attribute__((visibility("default"))) unsigned helper_stack(void) { return 77; }
