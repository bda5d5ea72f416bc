package com.velmora.plumbrook;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CountDownLatch;

/**
 * The host activity as the core sees it: every static method the game calls, with the names and
 * descriptors of the app's, and the seven native callbacks. Instead of banners, videos and
 * dialogs it records each call, so a test can read what arrived. A phone app's AppActivity
 * extends SDLActivity; this one stands alone, loaded by a class loader of its own as an app's
 * classes are.
 */
public final class AppActivity {
    static {
        String path = System.getProperty("velmora.core.library");
        if (path != null) {
            System.load(path);
        } else {
            System.loadLibrary("velmora_core");
        }
    }

    private static final List<String> calls = new ArrayList<>();
    private static final Set<String> throwing = new HashSet<>();
    private static volatile float scale = 1.0f;
    private static String lastArgument = "";

    private AppActivity() {}

    private static synchronized void record(String call) {
        calls.add(call);
        String[] parts = call.split("\t", 2);
        if (parts.length == 2) lastArgument = parts[1];
        if (throwing.contains(call.split("\t", 2)[0])) {
            throw new IllegalStateException(call.split("\t", 2)[0] + " failed on the host");
        }
    }

    // --- What the core calls -----------------------------------------------------------------
    public static void hideBannerAd() { record("hideBannerAd"); }
    public static void hide_RectAngle_BannerAd() { record("hide_RectAngle_BannerAd"); }
    public static void keybackNativeAdDialog() { record("keybackNativeAdDialog"); }
    public static void extiDialog() { record("extiDialog"); }
    public static void showRatingBarDialog() { record("showRatingBarDialog"); }
    public static void callRewardedVideo() { record("callRewardedVideo"); }
    public static float getScaleLevel() {
        record("getScaleLevel");
        return scale;
    }
    public static void Toast_Show(String text) { record("Toast_Show\t" + text); }
    public static void SET_GAME_SCREEN_NAME(String name) { record("SET_GAME_SCREEN_NAME\t" + name); }
    public static void SET_GAME_ANALITICS_METHOD(String name) {
        record("SET_GAME_ANALITICS_METHOD\t" + name);
    }
    public static void isDataConnection() { record("isDataConnection"); }
    public static void moreGames() { record("moreGames"); }
    public static void shareApp() { record("shareApp"); }
    public static void Game_1_clicked() { record("Game_1_clicked"); }
    public static void Game_2_clicked() { record("Game_2_clicked"); }
    public static void Game_3_clicked() { record("Game_3_clicked"); }
    public static void Game_4_clicked() { record("Game_4_clicked"); }

    // --- The core's callbacks ----------------------------------------------------------------
    public static native void callCppMethod();
    public static native void AppRated();
    public static native void IsBannerAdLoaded();
    public static native void TimerStart();
    public static native void KeybackCalled();
    public static native void LevelScreenCalled();
    public static native void NextLevelCalled();

    // --- For the tests -----------------------------------------------------------------------
    /** The calls so far, each "name" or "name<TAB>argument", forgetting them. */
    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    public static void setScale(float value) { scale = value; }

    /** The last string argument as Java sees it: its code points in hex, space-separated. */
    public static synchronized String lastArgumentCodePoints() {
        StringBuilder out = new StringBuilder();
        lastArgument.codePoints().forEach(c -> {
            if (out.length() > 0) out.append(' ');
            out.append(Integer.toHexString(c));
        });
        return out.toString();
    }

    public static synchronized void setThrowing(String method, boolean on) {
        if (on) {
            throwing.add(method);
        } else {
            throwing.remove(method);
        }
    }

    private static Runnable callback(String name) {
        switch (name) {
            case "callCppMethod": return AppActivity::callCppMethod;
            case "AppRated": return AppActivity::AppRated;
            case "IsBannerAdLoaded": return AppActivity::IsBannerAdLoaded;
            case "TimerStart": return AppActivity::TimerStart;
            case "KeybackCalled": return AppActivity::KeybackCalled;
            case "LevelScreenCalled": return AppActivity::LevelScreenCalled;
            case "NextLevelCalled": return AppActivity::NextLevelCalled;
            default: throw new IllegalArgumentException("no callback " + name);
        }
    }

    /** Calls one callback on a new Java thread, as the app's ad and rating SDKs do, and waits. */
    public static void callbackOnThread(String name) throws Throwable {
        callbackFromThreads(name, 1, 1);
    }

    /**
     * Calls one callback from {@code threads} Java threads released at once, {@code times} each,
     * and waits for them all; the first failure is thrown.
     */
    public static void callbackFromThreads(String name, int threads, int times) throws Throwable {
        Runnable call = callback(name);
        CountDownLatch go = new CountDownLatch(1);
        Throwable[] failure = new Throwable[1];
        Thread[] all = new Thread[threads];
        for (int i = 0; i < threads; i++) {
            all[i] = new Thread(() -> {
                try {
                    go.await();
                    for (int k = 0; k < times; k++) call.run();
                } catch (Throwable e) {
                    synchronized (failure) {
                        if (failure[0] == null) failure[0] = e;
                    }
                }
            }, threads == 1 ? "host-" + name : "host-" + name + "-" + i);
            all[i].start();
        }
        go.countDown();
        for (Thread t : all) t.join();
        if (failure[0] != null) throw failure[0];
    }

    /** How many live threads carry this name (threads the core attached). */
    public static int threadsNamed(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals(name)) n++;
        }
        return n;
    }

    /** Loads the core as the app does and calls every callback once: the shared library check. */
    public static void main(String[] args) throws Throwable {
        String[] names = {"callCppMethod", "AppRated", "IsBannerAdLoaded", "TimerStart",
                          "KeybackCalled", "LevelScreenCalled", "NextLevelCalled"};
        for (String name : names) callbackOnThread(name);
        System.out.println("velmora_core: " + names.length + " callbacks linked");
    }
}
