// One JVM for the whole test program, made in-process with -Xcheck:jni, and the host class
// loaded from the classes javac made, by a class loader of its own. The host class loads the core
// that is this program (android_tests) or, with VELMORA_JVM_LOADS_CORE_FILE, the real shared
// library (core_library_tests). Everything the JVM prints
// (the checked-JNI warnings among it) is kept for the tests to read.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace jvm {

// The VM (made on first use) and the main thread's environment; the test fails on nullptr.
JavaVM* vm();
JNIEnv* env();
// com.velmora.plumbrook.AppActivity, loaded and initialised (which loads the core); global ref.
jclass hostClass();

// What the JVM printed since the last call.
std::string takeOutput();

// Static calls on the host class from the main thread; a Java exception fails the test.
void callVoid(const char* name);
void callVoid(const char* name, const std::string& text);
void callVoid(const char* name, const std::string& text, bool flag);
void callFloatSetter(const char* name, float value);
// A callback made from `threads` Java threads released at once, `times` each, waited for.
void callbackFromThreads(const char* name, int threads, int times);
int callInt(const char* name, const std::string& text);
std::vector<std::string> takeCalls();
std::string callString(const char* name);

}  // namespace jvm
