#pragma once

// How the web engine is started: what it reads from the process environment
// and the graphics back end of Qt Quick, on which the web view draws.
namespace tidex_lib::shell {

// Sets the environment the web engine reads when it starts, for a small page
// that stays resident all day: the engine switches (no GPU process, one
// renderer process, no unsandboxed zygote) ahead of any the user put in
// QTWEBENGINE_CHROMIUM_FLAGS, which come after and win; software drawing
// without an OpenGL driver stack unless QT_XCB_GL_INTEGRATION is set; and,
// only when the process runs as the superuser, the engine's sandbox off (the
// engine refuses to start as root with it). Call before QApplication exists.
void prepare_engine_environment();

}  // namespace tidex_lib::shell
