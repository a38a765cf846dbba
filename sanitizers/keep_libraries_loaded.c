// Linked into the sanitizer build only. SDL loads the X display's GL driver at run time and
// unloads it when the window closes; once a library is unloaded the leak checker can neither
// name it nor see the pointers its data still holds, so its live memory would be reported as
// leaked by an unknown module. Libraries stay loaded until the process ends.
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
