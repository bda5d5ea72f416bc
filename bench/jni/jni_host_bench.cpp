// One host call through a real JVM, as the game makes it: the lookup by (class, name, descriptor)
// and the call, for each of the three shapes; the string call with text beyond ASCII. The host
// class is the tests' recording AppActivity, compiled by javac in the build.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/backend/jni/jni_host.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/host/host_calls.h"
#include "game/host/host_methods.h"

namespace {

JNIEnv* mainEnv = nullptr;
jclass host = nullptr;

bool startJvm() {
    std::string classPath = "-Djava.class.path=" VELMORA_JVM_CLASSES;
    std::string library = "-Dvelmora.core.library=" VELMORA_CORE_LIBRARY;
    JavaVMOption options[2];
    options[0].optionString = classPath.data();
    options[0].extraInfo = nullptr;
    options[1].optionString = library.data();
    options[1].extraInfo = nullptr;
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = 2;
    args.options = options;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&mainEnv), &args) != JNI_OK) return false;
    if (!eng::jni::installJniHost(vm, mainEnv, host_methods::kHostClass)) return false;
    host = mainEnv->FindClass(host_methods::kHostClass);
    return host != nullptr;
}

// The recording host keeps every call: empty it now and then so the bench measures calls only.
void forgetCalls() {
    jmethodID take = mainEnv->GetStaticMethodID(host, "takeCalls", "()[Ljava/lang/String;");
    jobject calls = mainEnv->CallStaticObjectMethod(host, take);
    if (calls) mainEnv->DeleteLocalRef(calls);
}

template <class F>
void run(benchmark::State& state, F&& call) {
    int n = 0;
    for (auto _ : state) {
        call();
        if (++n % 4096 == 0) {
            state.PauseTiming();
            forgetCalls();
            state.ResumeTiming();
        }
    }
    forgetCalls();
}

void BM_VoidCall(benchmark::State& state) {
    run(state, [] { HostCalls::moreGames(); });
}
BENCHMARK(BM_VoidCall);

void BM_StringCall(benchmark::State& state) {
    const std::string screen = "Grandma\u2019sKitchen__Spot_Diff_LevelNo=12";
    run(state, [&] { HostCalls::SET_GAME_SCREEN_NAME(screen); });
}
BENCHMARK(BM_StringCall);

void BM_FloatCall(benchmark::State& state) {
    run(state, [] { HostCalls::getScale_View(); });
}
BENCHMARK(BM_FloatCall);

// The call alone, with the method looked up once: what the lookup itself costs by difference.
void BM_VoidCallFoundOnce(benchmark::State& state) {
    const auto method = eng::hostBridge().findStaticMethod(
        host_methods::kHostClass, host_methods::moreGames.name, host_methods::moreGames.descriptor);
    if (!method) {
        state.SkipWithError("moreGames not found");
        return;
    }
    run(state, [&] { method->callVoid(); });
}
BENCHMARK(BM_VoidCallFoundOnce);

}  // namespace

int main(int argc, char** argv) {
    if (!startJvm()) {
        std::fprintf(stderr, "bench_jni_host: the JVM or the host class did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
