// The one declaration of the NDK's <android/log.h> the phone entry uses, so the entry can be
// compiled (not linked) on a developer's machine.
#pragma once

enum { ANDROID_LOG_WARN = 5 };
extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...);
