// The phone app's load-time entry: the JVM loads the core (System.loadLibrary) and calls
// JNI_OnLoad on the thread that loaded it, which sees the app's classes.
#pragma once

#include <jni.h>

#include <memory>

namespace eng::jni {
class JniHost;
}

namespace velmora_android {

// What JNI_OnLoad does: keeps the VM, resolves the host class once and makes the JNI host the
// bridge's resolver, and holds the host's store-writing callbacks until the app's store is open
// (the activity may call AppRated before the game has started). The JNI version wanted.
jint onLoad(JavaVM* vm);

// The JNI host made at load time (nullptr before, or when the host class was not found). Kept for
// the process, so a bridge that is replaced can be given it again.
std::shared_ptr<eng::jni::JniHost> jniHost();

}  // namespace velmora_android
