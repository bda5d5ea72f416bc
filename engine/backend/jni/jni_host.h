// The host bridge over a Java virtual machine: the host activity's static methods found on
// demand by (class, name, descriptor) and called through JNI.
//
// - The VM is the one JNI_OnLoad was given. The host class is resolved once, on the JVM thread
//   that loaded the core (a thread the core starts sees only the system class loader, which does
//   not know the app's classes), and held as a global reference.
// - A thread that calls without a JNI environment is attached (named "velmora-native") and
//   detached when it ends.
// - Strings go to Java as UTF-16: "modified UTF-8" breaks on 4-byte characters and NULs.
// - A Java exception is cleared and reported as one warning, never left pending; a float call
//   that threw answers nothing. Every local reference made here is released before returning.
// Each call looks its method up again; nothing is cached but the class.
#pragma once

#include <jni.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/host/host_bridge.h"

namespace eng::jni {

// The environment of the calling thread, attaching it when needed; nullptr when the VM refuses.
JNIEnv* threadEnv(JavaVM* vm);

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD, so nothing is cut short.
std::u16string utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::u16string_view utf16);
// A Java string's text in UTF-8 ("" for null). Releases nothing it did not make.
std::string utf8FromJava(JNIEnv* env, jstring text);

class JniHost : public HostResolver, public std::enable_shared_from_this<JniHost> {
public:
    // On a JVM thread that sees the host class. nullptr, with a warning, when the class cannot be
    // found (every call is then skipped).
    static std::shared_ptr<JniHost> create(JavaVM* vm, JNIEnv* env, std::string hostClass);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    std::optional<HostMethod> resolve(std::string_view className, std::string_view method,
                                      std::string_view descriptor) override;

    JavaVM* vm() const { return vm_; }
    jclass hostClass() const { return class_; }

private:
    JniHost(JavaVM* vm, std::string hostClass, jclass globalClass);

    JavaVM* vm_;
    std::string className_;
    jclass class_;  // global reference
};

// Creates the JniHost and makes it the resolver of the process's host bridge. False when the
// host class cannot be found.
bool installJniHost(JavaVM* vm, JNIEnv* env, std::string hostClass);

}  // namespace eng::jni
