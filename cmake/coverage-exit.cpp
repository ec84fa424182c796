// A coverage build writes its counts when the process exits normally; the
// program ends with _Exit, so in such a build its _Exit writes them first
// (linked into coverage builds only, with -Wl,--wrap=_Exit).
extern "C" void __gcov_dump();
extern "C" [[noreturn]] void __real__Exit(int status);
extern "C" [[noreturn]] void __wrap__Exit(int status) {
  __gcov_dump();
  __real__Exit(status);
}
