/*
 * Checks how prepare_engine_environment joins its own Chromium switches with those already in the
 * environment, and that it chooses a GL integration only where the variable is unset. Each case
 * puts both variables in place through ScopedVariable, runs the function and reads them back, and
 * the guards restore the previous values at the end of every pass.
 */
#include "shell/engine_environment.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace {

// Sets (or, for nothing, unsets) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<QByteArray> value) : name_(name) {
    // A variable that is set but empty is saved as empty, so the destructor puts it back. Only an
    // absent one leaves saved_ without a value, which makes set() remove it.
    if (qEnvironmentVariableIsSet(name)) {
      saved_ = qgetenv(name);
    }
    set(name, value);
  }
  ~ScopedVariable() { set(name_, saved_); }

 private:
  static void set(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }

  const char* name_;
  std::optional<QByteArray> saved_;
};

TEST(EngineEnvironment, TheUsersSwitchesComeAfterOursAndTheirGraphicsStay) {
  struct Case {
    std::optional<QByteArray> user_switches;
    std::optional<QByteArray> gl_integration;
    QByteArray switches_after;
    QByteArray gl_after;
  };
  const QByteArray ours = "--disable-gpu --renderer-process-limit=1 --no-unsandboxed-zygote";
  const Case cases[] = {
      {std::nullopt, std::nullopt, ours, "none"},
      {"", "", ours, ""},
      {"--renderer-process-limit=4", "xcb_egl", ours + " --renderer-process-limit=4", "xcb_egl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches_after.toStdString());
    ScopedVariable switches("QTWEBENGINE_CHROMIUM_FLAGS", c.user_switches);
    ScopedVariable gl("QT_XCB_GL_INTEGRATION", c.gl_integration);
    tidex_lib::shell::prepare_engine_environment();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.switches_after);
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), c.gl_after);
  }
}

}  // namespace
