#pragma once

namespace glimmora::dispatch {

// Stop the process with "must be on the main thread" / "must not be on the main thread"
// when violated. They are checks of programming errors and stay on in release builds.
void preconditionOnMainThread();
void preconditionNotOnMainThread();

// Stops the process with the given message (written to stderr), in every build.
[[noreturn]] void fatalError(const char* message);

}  // namespace glimmora::dispatch
