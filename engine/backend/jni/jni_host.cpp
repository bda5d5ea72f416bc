/*
 * Turns static methods of one Java class into C++ callables. installJniHost creates the host and
 * hands it to the bridge, which asks resolve for a method by name and descriptor; resolve answers
 * with a lambda holding the host, the method id and a label for warnings. When run, the lambda
 * fetches its own thread's environment, converts its argument, calls Java and clears what was
 * thrown before anything else uses that environment.
 */
#include "engine/backend/jni/jni_host.h"

#include <utility>

#include "engine/base/log.h"
#include "engine/core/services.h"

namespace eng::jni {
namespace {

constexpr jint kVersion = JNI_VERSION_1_6;

// Detaches, at the end of a thread, what threadEnv attached.
struct Detacher {
    JavaVM* vm = nullptr;
    // Android's runtime aborts when a thread exits while still attached.
    ~Detacher() {
        if (vm) vm->DetachCurrentThread();
    }
};

// Android's jni.h declares the first parameter as JNIEnv**, the desktop JDK's as void**.
jint attach(JavaVM* vm, JNIEnv** env, JavaVMAttachArgs* args) {
#if defined(__ANDROID__)
    return vm->AttachCurrentThread(env, args);
#else
    return vm->AttachCurrentThread(reinterpret_cast<void**>(env), args);
#endif
}

// The text of a pending exception, which is cleared; "" when none was pending.
std::string takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared before the lookups below: JNI forbids most calls while an exception is pending. The
    // local reference taken above keeps the throwable reachable.
    env->ExceptionClear();
    std::string text = "a Java exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    if (throwable) {
        jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
        if (toString) {
            auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            // toString is Java code and may throw too; the fallback text then stays.
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else if (description) {
                text = utf8FromJava(env, description);
            }
            if (description) env->DeleteLocalRef(description);
        }
        env->DeleteLocalRef(throwable);
    }
    // A failed FindClass or GetMethodID leaves an exception of its own.
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(thrown);
    return text;
}

// Clears a pending exception and says which call raised it. Once per method and text: the view
// scale is asked every frame, and one line says it as well as sixty a second.
bool failed(JNIEnv* env, const std::string& id) {
    const std::string thrown = takeException(env);
    if (thrown.empty()) return false;
    warnOnce(LogCategory::Host, "jni:" + id + thrown,
             "host method " + id + " threw " + thrown + "; the game goes on");
    return true;
}

// Expects a code point up to 0x10FFFF that is no surrogate; utf8FromUtf16 sees to both. For
// example 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

JNIEnv* threadEnv(JavaVM* vm) {
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), kVersion);
    if (got == JNI_OK) return env;
    // Only a detached thread can be helped by attaching; an unsupported version, for one, cannot.
    if (got != JNI_EDETACHED) return nullptr;
    // An array and not a literal, as the attach arguments take a plain char*.
    char name[] = "velmora-native";
    JavaVMAttachArgs args{kVersion, name, nullptr};
    if (attach(vm, &env, &args) != JNI_OK) return nullptr;
    // Reached only after an attach made here, so threads that Java owns are never detached by it.
    // Later calls on this thread return early at JNI_OK, so it attaches once.
    thread_local Detacher detacher;
    detacher.vm = vm;
    return env;
}

std::u16string utf16FromUtf8(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(s.size());
    constexpr char32_t kReplacement = 0xFFFD;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes. It catches overlong forms: C0 80
        // decodes to 0, below 0x80, and is replaced instead of passing as a NUL.
        char32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, min = 0x10000;
        } else {
            // A stray continuation byte, or F8 and above, costs one replacement and one byte.
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // j stays on the byte that broke the sequence, which may start the next character.
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(kReplacement);
            // A complete but invalid sequence is skipped whole; a broken one resumes at the
            // offending byte. E2 82 41 thus gives U+FFFD and then "A".
            i = ok ? j : std::max(j, i + 1);
            continue;
        }
        if (c >= 0x10000) {
            // Split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top ten bits give
            // D83D and low ten DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i = j;
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view s) {
    std::string out;
    // Only a first guess: one unit can take three bytes.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // The reverse of the split in utf16FromUtf8: D83D DE00 gives 0x1F600 again. The low
            // half is then stepped over.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf8FromJava(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // Copies into our own buffer, so there is nothing to release. The length counts UTF-16 units,
    // not characters.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return utf8FromUtf16(units);
}

// Takes over the global reference, which the destructor deletes.
JniHost::JniHost(JavaVM* vm, std::string hostClass, jclass globalClass)
    : vm_(vm), className_(std::move(hostClass)), class_(globalClass) {}

JniHost::~JniHost() {
    // Never attaches: a thread that has no environment by now (the process ending) leaves the
    // reference to the VM.
    JNIEnv* env = nullptr;
    // The last holder may let go on any thread, so the environment is asked for here and not kept
    // from creation.
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), kVersion) == JNI_OK)
        env->DeleteGlobalRef(class_);
}

std::shared_ptr<JniHost> JniHost::create(JavaVM* vm, JNIEnv* env, std::string hostClass) {
    jclass local = env->FindClass(hostClass.c_str());
    if (!local) {
        const std::string thrown = takeException(env);
        logWarning(LogCategory::Host, "host class " + hostClass + " not found (" + thrown +
                                          "); every host call is skipped");
        return nullptr;
    }
    // The local reference is valid only on this thread and until the native call returns; later
    // calls need a global one.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global) return nullptr;
    // The constructor is private, which rules out make_shared; the shared_ptr is what lets resolve
    // use shared_from_this.
    return std::shared_ptr<JniHost>(new JniHost(vm, std::move(hostClass), global));
}

std::optional<HostMethod> JniHost::resolve(std::string_view className, std::string_view method,
                                           std::string_view descriptor) {
    // Only the host class is known here: any other would need a class loader the calling thread
    // may not have.
    if (className != className_) return std::nullopt;
    JNIEnv* env = threadEnv(vm_);
    if (!env) return std::nullopt;
    // JNI wants NUL-terminated strings, which a string_view does not promise.
    const std::string name(method);
    const std::string signature(descriptor);
    jmethodID id = env->GetStaticMethodID(class_, name.c_str(), signature.c_str());
    if (!id) {
        // NoSuchMethodError: the host lacks it, and the call is skipped without a word.
        if (env->ExceptionCheck()) env->ExceptionClear();
        return std::nullopt;
    }
    const std::string label = className_ + "." + name + signature;
    // The method holds this host, so the class reference outlives every call made through it.
    std::shared_ptr<JniHost> self = shared_from_this();
    if (signature == "()V") {
        return HostMethod(className_, name, signature, HostBridge::VoidFn([self, id, label] {
                              // Asked for at each call and not captured: an environment belongs to
                              // one thread, and the method may run on another. The method id holds
                              // on all threads while the class stays loaded.
                              JNIEnv* e = threadEnv(self->vm_);
                              if (!e) return;
                              e->CallStaticVoidMethod(self->class_, id);
                              failed(e, label);
                          }));
    }
    if (signature == "(Ljava/lang/String;)V") {
        return HostMethod(className_, name, signature,
                          HostBridge::StringFn([self, id, label](const std::string& text) {
                              JNIEnv* e = threadEnv(self->vm_);
                              if (!e) return;
                              const std::u16string units = utf16FromUtf8(text);
                              // The length is passed along, so a NUL inside the text does not end
                              // it.
                              jstring s = e->NewString(reinterpret_cast<const jchar*>(units.data()),
                                                       static_cast<jsize>(units.size()));
                              if (!s) {
                                  failed(e, label);  // OutOfMemoryError
                                  return;
                              }
                              e->CallStaticVoidMethod(self->class_, id, s);
                              failed(e, label);
                              // A natively attached thread has no return to Java to free its local
                              // references; they would pile up until it detaches.
                              e->DeleteLocalRef(s);
                          }));
    }
    if (signature == "()F") {
        return HostMethod(className_, name, signature,
                          HostBridge::FloatFn([self, id, label]() -> std::optional<float> {
                              JNIEnv* e = threadEnv(self->vm_);
                              if (!e) return std::nullopt;
                              const jfloat value = e->CallStaticFloatMethod(self->class_, id);
                              // Checked before the value is used, since a call that threw returns
                              // nothing meaningful.
                              if (failed(e, label)) return std::nullopt;
                              return value;
                          }));
    }
    // Found, but of a shape the core never calls: there is no way to pass or take its values.
    warnOnce(LogCategory::Host, "jni-shape:" + label,
             "host method " + label + " has a descriptor the core cannot call; skipped");
    return std::nullopt;
}

bool installJniHost(JavaVM* vm, JNIEnv* env, std::string hostClass) {
    std::shared_ptr<JniHost> host = JniHost::create(vm, env, std::move(hostClass));
    // On failure the bridge keeps the resolver it had.
    if (!host) return false;
    hostBridge().setResolver(std::move(host));
    return true;
}

}  // namespace eng::jni
