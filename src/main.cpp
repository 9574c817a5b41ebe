#include "shell/app.hpp"

int main(int argc, char** argv) {
  return tidex_lib::run_application(argc, argv);
}
