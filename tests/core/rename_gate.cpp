// Loaded with LD_PRELOAD into a program under test: holds its first rename
// until the test lets it go, so that a command that moves files runs as long
// as the test needs. With RENAME_GATE_DIR set, the first renameat2 call
// creates "$RENAME_GATE_DIR/entered" and waits until
// "$RENAME_GATE_DIR/open" exists; every call then goes on to the real one.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int renameat2(int old_folder, const char* old_path, int new_folder, const char* new_path,
                         unsigned int flags) {
  using Rename = int (*)(int, const char*, int, const char*, unsigned int);
  static Rename real = [] {
    void* symbol = dlsym(RTLD_NEXT, "renameat2");
    Rename function = nullptr;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
  }();
  static bool held = false;
  const char* gate = std::getenv("RENAME_GATE_DIR");
  if (!held && gate != nullptr) {
    held = true;
    const std::string folder(gate);
    const int entered = ::open((folder + "/entered").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (entered >= 0) {
      ::close(entered);
    }
    while (::access((folder + "/open").c_str(), F_OK) != 0) {
      ::usleep(10000);
    }
  }
  return real(old_folder, old_path, new_folder, new_path, flags);
}
