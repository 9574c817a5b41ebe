// Built with tidex-cli's resources: prints its code page and the bytes of
// each argument in hexadecimal, one line each, so that a test can see what
// a program with that manifest receives.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  std::printf("%u\n", GetACP());
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      std::printf("%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
    }
    std::printf("\n");
  }
  return 0;
}
