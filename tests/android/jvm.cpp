/*
 * Runs a Java VM inside the test program and turns static calls on its host class into plain C++
 * functions. The first use of vm(), env() or hostClass() builds the single Vm, which creates the
 * JVM and loads the class; a failure there is kept as text for hostClass() to report. The call
 * wrappers look a method up by name and descriptor, call it, and let check() turn a Java exception
 * into a test failure. The environment belongs to the thread that made the VM, so the wrappers
 * must be called on that thread.
 */
#include "tests/android/jvm.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "android/jni_entry.h"
#include "engine/backend/jni/jni_host.h"

#ifndef VELMORA_JVM_LOADS_CORE_FILE
// The test program is the core's image: System.loadLibrary("velmora_core") finds it linked in
// (a JDK "built-in" library, found by this name), so the JVM binds the exported callbacks of
// this very program and JNI_OnLoad runs as in the app.
extern "C" JNIEXPORT jint JNI_OnLoad_velmora_core(JavaVM* vm, void*) {
    if (velmora_android::onLoad(vm) == JNI_ERR) return JNI_ERR;
    return JNI_VERSION_1_8;  // what a built-in library must answer
}
#endif

namespace jvm {
namespace {

// Guards `output`, since the JVM can print from threads of its own while a test takes the text.
std::mutex outputMutex;
std::string output;

jint JNICALL capture(FILE*, const char* format, va_list args) {
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(outputMutex);
    // vsnprintf returns the length of the whole text, which may exceed the buffer: for 5000 it
    // wrote 4095 characters and a NUL, so 4095 are kept. A negative result, an error, adds
    // nothing.
    output.append(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
    return n;
}

struct Vm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass host = nullptr;
    std::string error;

    Vm() {
        std::string hook = "vfprintf";
        std::string check = "-Xcheck:jni";
        // Nothing on the class path: the host class comes through its own loader.
        std::string classPath = "-Djava.class.path=";
#ifdef VELMORA_JVM_LOADS_CORE_FILE
        // The host class loads the real shared library by its path (System.load).
        std::string core = "-Dvelmora.core.library=" VELMORA_CORE_LIBRARY;
#endif
        // The fourth slot is filled only when the core is loaded from a file; otherwise nOptions
        // stays 3 and the JVM does not read it.
        JavaVMOption options[4];
        options[0].optionString = check.data();
        options[0].extraInfo = nullptr;
        options[1].optionString = classPath.data();
        options[1].extraInfo = nullptr;
        options[2].optionString = hook.data();
        options[2].extraInfo = reinterpret_cast<void*>(&capture);
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = 3;
#ifdef VELMORA_JVM_LOADS_CORE_FILE
        options[3].optionString = core.data();
        options[3].extraInfo = nullptr;
        args.nOptions = 4;
#endif
        args.options = options;
        // An option the JVM does not know fails the creation instead of being dropped unnoticed.
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            error = "JNI_CreateJavaVM failed";
            return;
        }
        // load() works on the member `env`, because jvm::env() would enter the() again while its
        // static is still being built.
        host = load();
    }

    jclass load() {
        // new URLClassLoader(new URL[] { new URL("file:DIR/") })
        jclass urlClass = env->FindClass("java/net/URL");
        jmethodID urlInit = env->GetMethodID(urlClass, "<init>", "(Ljava/lang/String;)V");
        // The closing slash makes URLClassLoader take the URL for a directory of classes; without
        // it the URL would be read as a JAR file.
        jstring spec = env->NewStringUTF("file:" VELMORA_JVM_CLASSES "/");
        jobject url = env->NewObject(urlClass, urlInit, spec);
        jobjectArray urls = env->NewObjectArray(1, urlClass, url);
        jclass loaderClass = env->FindClass("java/net/URLClassLoader");
        jmethodID loaderInit = env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V");
        jobject loader = env->NewObject(loaderClass, loaderInit, urls);
        // Class.forName(name, true, loader): initialising it loads the core.
        jclass classClass = env->FindClass("java/lang/Class");
        jmethodID forName = env->GetStaticMethodID(
            classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
        jstring name = env->NewStringUTF("com.velmora.plumbrook.AppActivity");
        auto found = static_cast<jclass>(
            env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader));
        // The exception has to be cleared before NewGlobalRef, which may not be called with one
        // pending.
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            error = "the host class did not load";
            found = nullptr;
        }
        // The global reference keeps the class usable after the local ones are deleted below. This
        // code was not called from Java, so no return to Java would free them.
        jclass global = found ? static_cast<jclass>(env->NewGlobalRef(found)) : nullptr;
        for (jobject ref : {static_cast<jobject>(urlClass), static_cast<jobject>(spec), url,
                            static_cast<jobject>(urls), static_cast<jobject>(loaderClass), loader,
                            static_cast<jobject>(classClass), static_cast<jobject>(name),
                            static_cast<jobject>(found)})
            if (ref) env->DeleteLocalRef(ref);
        return global;
    }
};

Vm& the() {
    static Vm v;
    return v;
}

jmethodID method(const char* name, const char* descriptor) {
    jmethodID id = env()->GetStaticMethodID(hostClass(), name, descriptor);
    EXPECT_NE(id, nullptr) << name << descriptor;
    return id;
}

void check(const char* name) {
    // Clearing the exception lets the test go on: most JNI calls are not allowed with one pending,
    // and -Xcheck:jni would warn about them.
    if (env()->ExceptionCheck()) {
        env()->ExceptionDescribe();
        env()->ExceptionClear();
        ADD_FAILURE() << "AppActivity." << name << " threw";
    }
}

jstring javaString(const std::string& text) {
    // NewStringUTF expects modified UTF-8, which writes an emoji or a NUL differently from UTF-8,
    // so the text goes over as UTF-16 with its length. U+1F381 becomes the two units D83C DF81 and
    // counts as 2 in the size.
    const std::u16string units = eng::jni::utf16FromUtf8(text);
    return env()->NewString(reinterpret_cast<const jchar*>(units.data()),
                            static_cast<jsize>(units.size()));
}

}  // namespace

JavaVM* vm() { return the().vm; }
JNIEnv* env() { return the().env; }
jclass hostClass() {
    // Checked on each call, so every test that asks for the class reports why it is missing.
    EXPECT_EQ(the().error, "");
    return the().host;
}

std::string takeOutput() {
    std::lock_guard<std::mutex> lock(outputMutex);
    return std::exchange(output, {});
}

void callVoid(const char* name) {
    env()->CallStaticVoidMethod(hostClass(), method(name, "()V"));
    check(name);
}

void callVoid(const char* name, const std::string& text) {
    jstring s = javaString(text);
    env()->CallStaticVoidMethod(hostClass(), method(name, "(Ljava/lang/String;)V"), s);
    check(name);
    env()->DeleteLocalRef(s);
}

void callVoid(const char* name, const std::string& text, bool flag) {
    jstring s = javaString(text);
    env()->CallStaticVoidMethod(hostClass(), method(name, "(Ljava/lang/String;Z)V"), s,
                                flag ? JNI_TRUE : JNI_FALSE);
    check(name);
    env()->DeleteLocalRef(s);
}

void callbackFromThreads(const char* name, int threads, int times) {
    jstring s = javaString(name);
    env()->CallStaticVoidMethod(
        hostClass(), method("callbackFromThreads", "(Ljava/lang/String;II)V"), s, threads, times);
    check(name);
    env()->DeleteLocalRef(s);
}

void callFloatSetter(const char* name, float value) {
    env()->CallStaticVoidMethod(hostClass(), method(name, "(F)V"), value);
    check(name);
}

int callInt(const char* name, const std::string& text) {
    jstring s = javaString(text);
    const jint n =
        env()->CallStaticIntMethod(hostClass(), method(name, "(Ljava/lang/String;)I"), s);
    check(name);
    env()->DeleteLocalRef(s);
    return n;
}

std::string callString(const char* name) {
    auto s = static_cast<jstring>(
        env()->CallStaticObjectMethod(hostClass(), method(name, "()Ljava/lang/String;")));
    // Comes before the conversion, so that no exception is pending when the string is read through
    // the same environment.
    check(name);
    std::string text = eng::jni::utf8FromJava(env(), s);
    if (s) env()->DeleteLocalRef(s);
    return text;
}

std::vector<std::string> takeCalls() {
    auto array = static_cast<jobjectArray>(
        env()->CallStaticObjectMethod(hostClass(), method("takeCalls", "()[Ljava/lang/String;")));
    check("takeCalls");
    std::vector<std::string> out;
    if (!array) return out;
    const jsize n = env()->GetArrayLength(array);
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env()->GetObjectArrayElement(array, i));
        out.push_back(eng::jni::utf8FromJava(env(), s));
        // Freed for each element, so a long list holds one string reference at a time instead of
        // n.
        env()->DeleteLocalRef(s);
    }
    env()->DeleteLocalRef(array);
    return out;
}

}  // namespace jvm
