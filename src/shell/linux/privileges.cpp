#include "shell/privileges.hpp"

#include <unistd.h>

namespace tidex_lib::shell {

bool runs_as_superuser() {
  return ::geteuid() == 0;
}

}  // namespace tidex_lib::shell
