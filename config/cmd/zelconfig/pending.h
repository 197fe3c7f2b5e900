// Operations whose components are not built yet end the run loudly through
// here: a clear message and a non-zero status, never a silent success.
#pragma once

[[noreturn]] void zel_pending(const char *operation);
