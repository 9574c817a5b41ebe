#include "shell/engine_environment.hpp"

#include <QByteArray>
#include <QQuickWindow>
#include <QtGlobal>
#include <string_view>

#include "shell/privileges.hpp"

namespace tidex_lib::shell {

namespace {

// No GPU process; one renderer process; and no second, unsandboxed zygote
// (it only serves helper processes that run without a sandbox, which this
// program does not start; renderers still come from the sandboxed zygote).
// V8 keeps its optimising compilers: its lite mode saves little memory and
// slows the page's scripts on a large Desktop's previews (docs/performance.md,
// scripts/bench-page.sh --compare-lite). The web
// engine takes the switches from QTWEBENGINE_CHROMIUM_FLAGS only, not from
// the command line.
constexpr std::string_view kEngineSwitches =
    "--disable-gpu --renderer-process-limit=1 --no-unsandboxed-zygote";

}  // namespace

void prepare_engine_environment() {
  // Chromium will not start as root with its sandbox; users keep it.
  if (runs_as_superuser()) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }

  QByteArray switches(kEngineSwitches.data(), static_cast<qsizetype>(kEngineSwitches.size()));
  if (const QByteArray user = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"); !user.isEmpty()) {
    switches += ' ' + user;
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches);

  // The page is small and mostly still: it is drawn in software, and no
  // OpenGL driver stack (Mesa with LLVM, tens of MB per process) is loaded.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
  }
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace tidex_lib::shell
