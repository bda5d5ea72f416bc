// The web build in headless Chromium on a phone's viewport (390x844 CSS pixels at a device pixel
// ratio of 3, touch), with the browser's own rule that sound waits for the player's first touch:
// launch, the first load's bytes, sound after the first tap and not before, the daily reward,
// a theme's pack missing and then mended on the server, a level played by taps, a pinch, a hint,
// the rewarded video's Skip, reloads that keep the saved game, a damaged pack refused and
// fetched again while its screen waits and left alone once the player goes back, the offline
// note, the service worker's offline reload and a site update, the back button as the phone's
// back key, landscape (the turn-your-phone note), a notch, storage that is missing or failing,
// and a lost WebGL context. Screens are compared with the headless desktop build's pictures of
// the same scenes.
//
//   node web/test/browser_test.mjs --site DIR --program build/desktop/velmora --assets DIR --out DIR
//
// The site is served by web/serve.py from a copy the test may damage. Prints the budgets it
// measured (sizes, bytes before the first menu, frame rates; times are reported, never
// asserted) and exits 1 when a check failed.
import { spawnSync } from "node:child_process";
import { readFileSync, statSync, writeFileSync, mkdirSync, mkdtempSync, rmSync, readdirSync, renameSync, unlinkSync, existsSync, cpSync } from "node:fs";
import { join, dirname, resolve } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { createHash } from "node:crypto";
import { Browser } from "./cdp.mjs";
import { GamePage, Server, copySite, sleep, PHONE } from "./game_page.mjs";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const need of ["site", "program", "assets", "out"])
  if (!args[need]) {
    console.error("browser_test: --" + need + " is missing");
    process.exit(2);
  }
for (const k of ["site", "program", "assets", "out"]) args[k] = resolve(args[k]);
mkdirSync(args.out, { recursive: true });
const here = dirname(fileURLToPath(import.meta.url));
const started = Date.now();
const figures = {};
let failures = 0;

function log(text) {
  console.log("[" + ((Date.now() - started) / 1000).toFixed(1).padStart(6) + " s] " + text);
}
function check(ok, what, detail = "") {
  log((ok ? "ok   " : "FAIL ") + what + (detail ? " (" + detail + ")" : ""));
  if (!ok) failures++;
  return ok;
}

// Before the page's scripts: a meter on everything the page's audio contexts send to their
// speakers, so the test hears whether music plays.
const AUDIO_METER = `(() => {
  const meters = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const ctx = target.context;
      if (!ctx.velmoraMeter) {
        ctx.velmoraMeter = ctx.createAnalyser();
        ctx.velmoraMeter.fftSize = 2048;
        const silent = ctx.createGain();
        silent.gain.value = 0;
        connect.call(ctx.velmoraMeter, silent);
        connect.call(silent, target);
        meters.push(ctx.velmoraMeter);
      }
      connect.call(this, ctx.velmoraMeter);
    }
    return connect.call(this, target, ...rest);
  };
  window.velmoraAudioPeak = () => {
    let peak = 0;
    const d = new Float32Array(2048);
    for (const m of meters) {
      m.getFloatTimeDomainData(d);
      for (const v of d) peak = Math.max(peak, Math.abs(v));
    }
    return peak;
  };
})();`;
// The loudest of `n` looks at the meter 100 ms apart.
const AUDIO_PEAK = (n) => `new Promise((resolve) => {
  let peak = 0, left = ${n};
  const look = () => { peak = Math.max(peak, velmoraAudioPeak()); if (--left > 0) setTimeout(look, 100); else resolve(peak); };
  look();
})`;

function readSite(dir) {
  return JSON.parse(readFileSync(join(dir, "packs.js"), "utf8").replace(/^var VELMORA_SITE = /, "").replace(/;\s*$/, ""));
}

// A served file taken away and put back, or its bytes damaged (the same length, as a cut
// connection that the length check cannot see) and mended.
function takeAway(dir, url) {
  renameSync(join(dir, url), join(dir, url + ".away"));
}
function putBack(dir, url) {
  renameSync(join(dir, url + ".away"), join(dir, url));
}
function damage(dir, url) {
  const path = join(dir, url);
  const bytes = readFileSync(path);
  for (let i = bytes.length >> 1; i < (bytes.length >> 1) + 64; i++) bytes[i] ^= 0x5a;
  unlinkSync(path);
  writeFileSync(path, bytes);
}
function mend(dir, url) {
  const path = join(dir, url);
  unlinkSync(path);
  writeFileSync(path, readFileSync(join(args.site, url)));
}

let work = null;
async function main() {
  work = mkdtempSync(join(tmpdir(), "velmora-web-test-"));
  // The page's hash where the browser has no crypto.subtle, against node's.
  const context = { self: {} };
  vm.createContext(context);
  vm.runInContext(readFileSync(join(args.site, "velmora-sha256.js"), "utf8"), context);
  const lengths = [0, 1, 55, 56, 63, 64, 65, 119, 120, 1000003];
  const wrong = lengths.filter((n) => {
    const bytes = new Uint8Array(n).map((_, i) => (i * 131 + n) & 255);
    return context.self.velmoraSha256(bytes) !== createHash("sha256").update(bytes).digest("hex");
  });
  check(wrong.length === 0, "the page's own SHA-256 agrees with node's", wrong.length ? "wrong at lengths " + wrong.join(", ") : lengths.length + " lengths about the block edges");

  const site = copySite(args.site, join(work, "site"));
  const server = new Server(site);
  const url = await server.start();
  await serverAnswers(url);
  const browser = await Browser.launch(process.env.VELMORA_CHROMIUM || "/usr/bin/chromium");
  try {
    await run(browser, server, url, site);
    await storage(browser, url);
    await slowFrames(browser, url);
    await lostContext(browser, url);
  } finally {
    await browser.close();
    await server.stop();
  }
}

// A picture of the page when a wait gives up, to see why.
let failShots = 0;
async function failShot(page) {
  try {
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(args.out, "failed_" + ++failShots + ".png"), Buffer.from(data, "base64"));
  } catch {
    // The page is gone.
  }
}

// What serve.py answers: what may be kept and for how long, and which copy is sent.
async function serverAnswers(url) {
  const site = readSite(args.site);
  const wasm = readFileSync(join(args.site, "velmora.wasm"));
  const modified = new Date(statSync(join(args.site, "velmora.wasm")).mtimeMs + 1000).toUTCString();
  const cases = [
    // [what, path, request headers, status, Cache-Control, Content-Encoding]
    ["a pack", site.packs["theme-01"].url, {}, 200, "public, max-age=31536000, immutable", null],
    ["a missing pack", "packs/theme-01.000000000000.pack", {}, 404, "no-store", null],
    ["the page", "", { "accept-encoding": "gzip, br" }, 200, "no-cache", "br"],
    ["the program to a browser taking brotli", "velmora.wasm", { "accept-encoding": "gzip, deflate, br" }, 200, "no-cache", "br"],
    ["the program to one taking gzip", "velmora.wasm", { "accept-encoding": "gzip" }, 200, "no-cache", "gzip"],
    ["the program to one refusing brotli", "velmora.wasm", { "accept-encoding": "br;q=0, gzip" }, 200, "no-cache", "gzip"],
    ["the program as it is", "velmora.wasm", { "accept-encoding": "identity" }, 200, "no-cache", null],
    ["the program unchanged since", "velmora.wasm", { "accept-encoding": "br", "if-modified-since": modified }, 304, "no-cache", null],
  ];
  for (const [what, path, headers, status, cacheControl, coding] of cases) {
    const r = await fetch(url + path, { headers });
    // Node's fetch decodes what it is sent: the program's bytes whichever copy came.
    const body = status === 200 ? Buffer.from(await r.arrayBuffer()) : null;
    const intact = path !== "velmora.wasm" || status !== 200 || body.equals(wasm);
    const got = [r.status, r.headers.get("cache-control"), r.headers.get("content-encoding")];
    check(got[0] === status && got[1] === cacheControl && got[2] === coding && intact,
      "serve.py: " + what, got.join(", ") + (intact ? "" : ", bytes differ"));
  }
}

async function newPage(browser, browserContextId) {
  const page = await browser.newPage(browserContextId);
  await page.send("Runtime.enable");
  await page.send("Page.enable");
  await page.send("Network.enable");
  await page.send("Emulation.setDeviceMetricsOverride", PHONE);
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  return page;
}

async function run(browser, server, url, siteDir) {
  const page = await newPage(browser);
  const game = new GamePage(page, (what, detail) => {
    check(false, what, detail);
    return failShot(page);
  });
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: AUDIO_METER });
  const probe = () => game.probe();
  const waitFor = (...a) => game.waitFor(...a);
  const tapDesign = (x, y) => game.tapDesign(x, y);
  const button = (name) => game.button(name);
  const tapButton = (name) => game.tapButton(name);
  async function screenshot(name) {
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(args.out, name), Buffer.from(data, "base64"));
    return data;
  }
  const store = (p, key) => p.store[key];

  // --- Sizes: the program, the packs, what crosses the network for each.
  const site = readSite(args.site);
  const wasm = statSync(join(args.site, "velmora.wasm")).size;
  figures.wasmMB = +(wasm / 1e6).toFixed(2);
  figures.corePackMB = +(site.core.bytes / 1e6).toFixed(2);
  figures.largestThemePackMB = +(Math.max(...Object.entries(site.packs).filter(([id]) => id.startsWith("theme-")).map(([, p]) => p.bytes)) / 1e6).toFixed(2);
  figures.largestPackMB = +(Math.max(...Object.values(site.packs).map((p) => p.bytes)) / 1e6).toFixed(2);
  // What serve.py sends a browser taking brotli: the smallest copy there is.
  const onWire = (file) => Math.min(...["", ".br", ".gz"].map((s) => join(args.site, file + s)).filter(existsSync).map((f) => statSync(f).size));
  figures.wireMBPerTheme = Object.fromEntries(Object.entries(site.packs).map(([id, p]) => [id, +(onWire(p.url) / 1e6).toFixed(2)]));
  check(wasm < 4e6, "wasm under 4 MB", figures.wasmMB + " MB");
  check(figures.largestThemePackMB < 3, "every theme pack under 3 MB", "largest " + figures.largestThemePackMB + " MB");

  // --- Launch: the first menu frame and the bytes on the wire until then.
  const wire = new Map();
  const responses = new Map();
  let counting = true;
  page.browser.on((m) => {
    if (m.sessionId !== page.sessionId) return;
    if (m.method === "Network.responseReceived") responses.set(m.params.requestId, m.params.response);
    if (m.method === "Network.loadingFinished" && counting) wire.set(m.params.requestId, m.params.encodedDataLength);
  });
  // A fixed cap: on a slow machine the page would step down at a moment of its own choosing.
  await page.send("Page.navigate", { url: url + "?maxdpr=2" });
  const menuAt = await page.eval(`new Promise((resolve) => {
      const tick = () => {
        if (window.velmora && velmora.started() && velmora.probe().scene === "Main_Screen") resolve(performance.now());
        else requestAnimationFrame(tick);
      };
      tick();
    })`);
  counting = false;
  figures.firstMenuFrameS = +(menuAt / 1000).toFixed(2);
  figures.wireMBBeforeMenu = +([...wire.values()].reduce((a, b) => a + b, 0) / 1e6).toFixed(2);
  log("     first frame of the menu " + figures.firstMenuFrameS + " s after the page load (budget 3 s), " +
    figures.wireMBBeforeMenu + " MB in " + wire.size + " requests before it (goal 3 MB)");
  const encoding = (pattern) => {
    const r = [...responses.values()].find((r) => pattern.test(r.url));
    return r ? r.headers["content-encoding"] || r.headers["Content-Encoding"] || "none" : "not fetched";
  };
  const encodings = { program: encoding(/velmora\.wasm$/), core: encoding(/core\.[0-9a-f]+\.pack$/) };
  check(encodings.program === "br" && encodings.core === "br", "the program and the core pack come compressed", JSON.stringify(encodings));
  const bar = await page.eval("document.querySelector('#bar > div').style.width");
  check(bar === "100%", "the loading bar counted the program's and the core pack's bytes to the end", bar);

  let p = await waitFor("the daily reward", (p) => p.buttons.some((b) => b[0] === "DailyReward_Claim_Button.webp"));
  // The same steps for the headless build at the same moments of game time, so the animations
  // stand alike in both pictures: [seconds since the start, script line].
  const gameTime = async () => (await page.eval("velmora.gameTime()")) / 1000;
  const headless = [];
  async function shot(name, at) {
    await page.eval(`new Promise((r) => setTimeout(r, Math.max(0, ${at * 1000} - velmora.gameTime())))`);
    const t = await gameTime();
    await screenshot("web_" + name + ".png");
    headless.push([t, "screenshot headless_" + name + ".png"]);
  }
  async function tapAndNote(name) {
    const [x, y] = await button(name);
    const t = await gameTime();
    await tapDesign(x, y);
    headless.push([t, `tap ${x} ${y}`]);
    return t;
  }
  // The popup has settled 4.5 s after the start.
  await shot("reward", 4.5);

  // --- Sound: the menu's music is silent until the first tap, and plays after it.
  const before = { states: await page.eval("velmora.audio()"), peak: await page.eval(AUDIO_PEAK(5)) };
  check(before.states.length > 0 && !before.states.includes("running") && before.peak === 0,
    "no sound before the first touch", JSON.stringify(before));
  const hintsUnclaimed = Number(store(p, "no_of_hint") || 0);
  const claimedAt = await tapAndNote("DailyReward_Claim_Button.webp");
  p = await waitFor("the claimed reward", (p) => Number(store(p, "no_of_hint")) > hintsUnclaimed, 8000);
  check(true, "the reward is claimed", "hints " + hintsUnclaimed + " -> " + store(p, "no_of_hint"));
  const after = { states: await page.eval("velmora.audio()"), peak: await page.eval(AUDIO_PEAK(15)) };
  check(after.states.length > 0 && after.states.every((s) => s === "running") && after.peak > 0.01,
    "music plays after the first tap", JSON.stringify(after));
  await shot("menu", claimedAt + 2.5);

  // --- Play: theme 1's pack is missing on the server; the theme screen waits with its bar and
  // a note with a way back, and takes the pack once the server has it again: the missing
  // answer was not kept by the browser.
  const theme1 = site.packs["theme-01"].url;
  const since = server.requests.length;
  takeAway(siteDir, theme1);
  await tapAndNote("Setting_Play_Button.webp");
  p = await waitFor("the theme screen", (p) => p.scene === "Theme_Screen", 8000);
  p = await waitFor("the bar over the list", (p) => p.packWait, 3000);
  const missingNote = await game.until("the note on the missing pack", "velmora.packNote()", 5000);
  const offersBack = await page.eval("getComputedStyle(document.querySelector('#pack-note button')).display !== 'none'");
  await sleep(2500);
  putBack(siteDir, theme1);
  p = await waitFor("the theme's pictures", (p) => p.scene === "Theme_Screen" && !p.packWait, 20000);
  const answers1 = server.answered(/theme-01\./, since);
  check(answers1.length >= 2 && answers1.slice(0, -1).every((s) => s === 404) && answers1.at(-1) === 200 && offersBack,
    "a missing pack is asked for again until the server has it, with a note and a way back",
    "answers " + answers1.join(",") + ", note '" + missingNote + "'");
  const packLine = page.consoleLines.find((l) => /pack theme-01 in/.test(l));
  if (packLine) figures.themePackMs = Number(/in (\d+) ms/.exec(packLine)[1]);
  await sleep(2000);
  const enteredAt = await tapAndNote("Market_Velmora_LEVEL_BG_1.webp");
  p = await waitFor("the level", (p) => p.scene === "Spot_Diff" && p.objects.length === 10, 10000);
  // After the entry overlay.
  await shot("level", enteredAt + 8);

  // --- Frame rate in play.
  figures.playFps = +(await game.fps(3000)).toFixed(1);
  log("     " + figures.playFps + " frames a second in play (goal 50)");

  // --- A two-finger pinch zooms the picture; pinching back returns it.
  p = await probe();
  const zoomBefore = p.zoom;
  const c = await game.toPage(p.design[0] / 2, p.design[1] / 2);
  const fingers = (d) => [{ x: c.x - d, y: c.y }, { x: c.x + d, y: c.y }];
  await game.touch("touchStart", fingers(40));
  for (let d = 40; d <= 140; d += 10) {
    await sleep(20);
    await game.touch("touchMove", fingers(d));
  }
  await game.touch("touchEnd", []);
  await sleep(500);
  p = await probe();
  check(p.zoom > zoomBefore * 1.2, "a pinch zooms in", zoomBefore + " -> " + p.zoom);
  await game.touch("touchStart", fingers(140));
  for (let d = 140; d >= 20; d -= 10) {
    await sleep(20);
    await game.touch("touchMove", fingers(d));
  }
  await game.touch("touchEnd", []);
  await sleep(500);
  p = await probe();
  check(p.zoom <= zoomBefore * 1.01, "pinching back zooms out", "" + p.zoom);

  // --- A hint costs one.
  const hintsBefore = Number(store(p, "no_of_hint"));
  await tapDesign(p.hint[0], p.hint[1]);
  p = await waitFor("the hint to be spent", (p) => Number(store(p, "no_of_hint")) === hintsBefore - 1, 5000);
  check(true, "a hint costs one", hintsBefore + " -> " + store(p, "no_of_hint"));
  await sleep(1500);

  // --- The ten objects, tapped where the game drew them; the frame rate of the celebration.
  await game.findObjects();
  figures.celebrationFps = +(await game.fps(2000)).toFixed(1);
  log("     " + figures.celebrationFps + " frames a second in the celebration (goal 50)");
  p = await waitFor("level 2 opened", (p) => store(p, "Market_level_open[2]") === "2", 8000);
  check(true, "the level played by taps opens level 2");
  await sleep(2500);

  // --- The rewarded video's Skip pays nothing: level 2's skip button.
  await tapButton("Setting_Next.webp");
  p = await waitFor("level 2", (p) => p.scene === "Spot_Diff" && p.objects.length === 10, 10000);
  await sleep(8000);
  await tapButton("Skip_Level.webp");
  p = await waitFor("the rewarded video", (p) => p.modal === "Rewarded video", 5000);
  await screenshot("web_video.png");
  await tapButton("Skip");
  p = await waitFor("the video closed", (p) => p.modal === "", 5000);
  await sleep(2000);
  p = await probe();
  check(store(p, "Market_level_open[3]") === undefined && p.scene === "Spot_Diff", "Skip skips the video, not the level");
  const calls = await page.eval("velmora.hostCalls().map((c) => c[0])");
  check(calls.includes("callRewardedVideo"), "the game asked the page's host for the video");

  // --- A reload keeps the hints and the progress; the packs come from what the browser kept.
  const kept = { hints: store(p, "no_of_hint"), level2: store(p, "Market_level_open[2]") };
  await game.until("the save copied", "velmora.saveIdle()", 5000);
  const eventsBefore = page.events.length;
  await game.reload();
  p = await waitFor("the menu after the reload", (p) => p.scene === "Main_Screen", 20000);
  check(store(p, "no_of_hint") === kept.hints && store(p, "Market_level_open[2]") === kept.level2,
    "a reload keeps hints and progress", JSON.stringify(kept));
  const packResponses = page.events.slice(eventsBefore).filter((e) => e.method === "Network.responseReceived" && /\/packs\//.test(e.params.response.url));
  const keptCopies = packResponses.filter((e) => e.params.response.fromServiceWorker || e.params.response.fromDiskCache || e.params.response.fromMemoryCache);
  check(packResponses.length > 0 && keptCopies.length === packResponses.length,
    "the packs come from the browser's copies after the reload", keptCopies.length + " of " + packResponses.length);

  // --- Hiding the page (another tab in front) copies the saved game out at once.
  const savesBefore = await page.eval("velmora.savesDone()");
  const other = await browser.send("Target.createTarget", { url: "about:blank" });
  await browser.send("Target.activateTarget", { targetId: other.targetId });
  let hidden = null;
  for (let i = 0; i < 50 && !(hidden && hidden[1] > savesBefore && hidden[2]); i++) {
    await sleep(100);
    hidden = await page.eval("[document.visibilityState, velmora.savesDone(), velmora.saveIdle()]");
  }
  check(hidden[0] === "hidden" && hidden[1] > savesBefore, "hiding the page copies the saved game to IndexedDB",
    JSON.stringify(hidden));
  await browser.send("Target.closeTarget", { targetId: other.targetId });
  await browser.send("Target.activateTarget", { targetId: page.targetId });
  await sleep(500);

  // --- A link goes to the page, which opens it or says what a phone would open.
  await sleep(3000);
  await tapButton("Setting_MORE.webp");
  await sleep(500);
  const note = await page.eval("velmora.note()");
  check((await page.eval("velmora.hostCalls().map((c) => c[0])")).includes("moreGames") && /more games/.test(note),
    "More games goes to the page", note);

  // --- The browser's back button on the menu asks whether to quit.
  await page.eval("history.back()");
  p = await waitFor("the exit dialog", (p) => p.modal === "Quit the game?", 5000);
  await screenshot("web_exit.png");
  await tapButton("Cancel");
  p = await waitFor("the exit dialog to close", (p) => p.modal === "", 5000);
  check(true, "the back button asks for the exit dialog, Cancel stays");

  // --- A damaged pack (theme 2's, bytes flipped, its length right) is refused and fetched
  // again past the browser's copy while its screen waits; once the player goes back the tries
  // stop; mended, it arrives when the theme is opened again.
  const theme2 = site.packs["theme-02"].url;
  damage(siteDir, theme2);
  await sleep(1000);
  await tapButton("Setting_Play_Button.webp");
  p = await waitFor("the theme screen", (p) => p.scene === "Theme_Screen" && !p.packWait, 10000);
  await sleep(1500);
  await tapButton("Velmora_Screen_Char_2.webp");
  p = await waitFor("the bar over theme 2", (p) => p.packWait, 3000);
  await game.until("the note on the damaged pack", "velmora.packNote()", 5000);
  await game.until("theme 2 asked for again", `velmora.packs()["theme-02"].failures >= 2`, 8000);
  const damagedState = await page.eval(`velmora.packs()["theme-02"]`);
  await game.tapElement("#pack-note button");
  p = await waitFor("the menu, by the note's way back", (p) => p.scene === "Main_Screen", 5000);
  await sleep(1000);
  const asked = server.answered(/theme-02\./).length;
  await sleep(5000);
  const askedLater = server.answered(/theme-02\./).length;
  const noteAfter = await page.eval("velmora.packNote()");
  check(/damaged/.test(damagedState.error) && asked >= 2 && askedLater === asked && noteAfter === "",
    "a damaged pack is refused and asked for again, and no more once its screen is left",
    `${asked} requests, ${askedLater - asked} after leaving, error '${damagedState.error}', note '${noteAfter}'`);
  mend(siteDir, theme2);
  await tapButton("Setting_Play_Button.webp");
  p = await waitFor("the theme screen", (p) => p.scene === "Theme_Screen" && !p.packWait, 10000);
  await sleep(1500);
  await tapButton("Velmora_Screen_Char_2.webp");
  p = await waitFor("theme 2's pictures", (p) => !p.packWait && p.buttons.some((b) => /^AntiqueShop_Velmora_LEVEL_BG_1\.webp$/.test(b[0])), 15000);
  check(true, "the mended pack arrives when its theme is opened again");

  // --- Offline: the note says so; back online, the pack comes at once.
  const theme3 = site.packs["theme-03"].url;
  takeAway(siteDir, theme3);
  await page.send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await sleep(500);
  await tapButton("Velmora_Screen_Char_3.webp");
  p = await waitFor("the bar over theme 3", (p) => p.packWait, 3000);
  const offlineNote = await game.until("the note offline", "velmora.packNote()", 5000);
  putBack(siteDir, theme3);
  await page.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  p = await waitFor("theme 3's pictures", (p) => !p.packWait, 5000);
  check(/offline/.test(offlineNote), "offline, the note says so; back online the pictures come", offlineNote);

  // --- The service worker: with the server gone, a reload opens the game and a theme played
  // before; a new site replaces the kept page and program, keeping the packs it shares.
  const controlled = await game.until("the service worker", "navigator.serviceWorker.controller !== null", 10000);
  const shellBefore = await page.eval("caches.keys()");
  await server.stop();
  await game.reload();
  p = await waitFor("the menu offline", (p) => p.scene === "Main_Screen", 20000);
  await sleep(3000);
  await tapButton("Setting_Play_Button.webp");
  p = await waitFor("theme 1 offline", (p) => p.scene === "Theme_Screen" && !p.packWait && p.buttons.some((b) => b[0] === "Market_Velmora_LEVEL_BG_1.webp"), 10000);
  check(controlled && p.store["no_of_hint"] === kept.hints, "offline, a reload opens the game and a theme played before", JSON.stringify(shellBefore));

  const updatedPage = join(work, "page");
  cpSync(join(here, "..", "page"), updatedPage, { recursive: true });
  const html = readFileSync(join(updatedPage, "index.html"), "utf8");
  writeFileSync(join(updatedPage, "index.html"), html.replace("<title>", '<meta name="velmora-update" content="2">\n<title>'));
  const made = spawnSync("/usr/bin/python3", [join(here, "..", "make_site.py"), "--assets", args.assets, "--page", updatedPage,
    "--program", args.site, "--out", join(work, "site2"), "--no-copies"], { encoding: "utf8" });
  check(made.status === 0, "the updated site is made", (made.stderr || "").trim().slice(-300));
  const oldVersion = /"version": "([0-9a-f]+)"/.exec(readFileSync(join(args.site, "sw.js"), "utf8"))[1];
  const newVersion = /"version": "([0-9a-f]+)"/.exec(readFileSync(join(work, "site2", "sw.js"), "utf8"))[1];
  await server.start(join(work, "site2"));
  const theme1Asked = server.answered(/theme-01\./).length;
  await game.reload();
  await game.until("the new worker", `caches.keys().then((k) => k.includes("velmora-shell-${newVersion}") && !k.includes("velmora-shell-${oldVersion}"))`, 20000);
  await game.reload();
  p = await waitFor("the menu of the new site", (p) => p.scene === "Main_Screen", 20000);
  const updated = await page.eval("!!document.querySelector('meta[name=velmora-update]')");
  await sleep(3000);
  await tapButton("Setting_Play_Button.webp");
  p = await waitFor("theme 1 after the update", (p) => p.scene === "Theme_Screen" && !p.packWait, 10000);
  const theme1Again = server.answered(/theme-01\./).length - theme1Asked;
  check(updated && theme1Again === 0, "a new site replaces the kept page and keeps the packs it shares",
    `${oldVersion} -> ${newVersion}, the new page ${updated ? "shown" : "not shown"}, theme 1 fetched ${theme1Again} more times`);

  // --- Other viewports: the running scene refits, portrait between 9:21 and 3:4, never cut:
  // the screen keeps the shape it started with and scales to the new viewport. A phone on its
  // side is told to turn; a notch and rounded corners stay clear of the screen. The canvas has
  // the CSS pixels times the device's ratio, at most 2.
  const phoneDesign = (await probe()).design;
  const NOTCH = { top: 47, right: 0, bottom: 34, left: 0 };
  let notchShown = false;
  for (const [name, m, insets] of [
    ["landscape phone", { width: 844, height: 390, deviceScaleFactor: 3, mobile: true }],
    ["desktop window", { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false }],
    ["tall phone", { width: 360, height: 900, deviceScaleFactor: 2, mobile: true }],
    ["phone with a notch", PHONE, NOTCH],
    ["phone again", PHONE, { top: 0, right: 0, bottom: 0, left: 0 }],
  ]) {
    await page.send("Emulation.setDeviceMetricsOverride", m);
    if (insets) {
      try {
        await page.send("Emulation.setSafeAreaInsetsOverride", { insets });
      } catch (e) {
        // An older Chromium: the page reads the same edges from its #safe element.
        await page.eval(`document.getElementById("safe").style.padding = "${insets.top}px ${insets.right}px ${insets.bottom}px ${insets.left}px"`);
      }
      await page.eval("window.dispatchEvent(new Event('resize'))");
    }
    await sleep(800);
    const r = await page.eval("(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height, c.width, c.height]; })()");
    p = await probe();
    const edge = insets || { top: 0, right: 0, bottom: 0, left: 0 };
    const aspect = r[2] / r[3];
    const inside = r[0] >= edge.left && r[1] >= edge.top && r[0] + r[2] <= m.width - edge.right + 0.5 && r[1] + r[3] <= m.height - edge.bottom + 0.5;
    const centred = Math.abs(r[0] - edge.left - (m.width - edge.right - r[2] - r[0])) <= 1 && Math.abs(r[1] - edge.top - (m.height - edge.bottom - r[3] - r[1])) <= 1;
    const sharp = Math.abs(r[4] - r[2] * Math.min(m.deviceScaleFactor, 2)) <= 2;
    const refit = Math.abs(p.design[1] / p.design[0] - r[3] / r[2]) < 0.01 && Math.abs(p.design[1] - phoneDesign[1]) <= 2;
    const turn = await page.eval("velmora.turnNote()");
    check(aspect >= 9 / 21 - 0.005 && aspect <= 3 / 4 + 0.005 && inside && centred && sharp && refit && turn === (name === "landscape phone"),
      name + ": a centred portrait screen the scene fits" + (name === "landscape phone" ? ", a note to turn the phone" : ""),
      `${m.width}x${m.height}: canvas ${r[2]}x${r[3]} at ${r[0]},${r[1]}, ${r[4]}x${r[5]} px, design ${p.design}, turn note ${turn}`);
    if (name === "landscape phone") await screenshot("web_landscape.png");
    if (insets === NOTCH) notchShown = true;
  }
  if (!notchShown) check(false, "the notch was tried");

  // --- The same scenes in the headless build, compared.
  compareWithHeadless(page, headless);
  await compareShots(page, [["web_reward.png", "headless_reward.png"], ["web_menu.png", "headless_menu.png"], ["web_level.png", "headless_level.png"]]);
}

// A scenario in a browser context of its own, gone after it: a fresh page and its game, whose
// failures are checks named after `label`, as is anything the scenario throws.
async function inOwnContext(browser, label, scenario) {
  const { browserContextId } = await browser.send("Target.createBrowserContext");
  const page = await newPage(browser, browserContextId);
  const game = new GamePage(page, (what, detail) => {
    check(false, label + ": " + what, detail);
    return failShot(page);
  });
  try {
    await scenario(page, game);
  } catch (e) {
    check(false, label, e.message.split("\n")[0]);
  } finally {
    await browser.send("Target.disposeBrowserContext", { browserContextId });
  }
}

// Storage that is not there or fails, each in a browser context of its own (an empty profile):
// the game plays on and says so on the page; a failed copy is tried again at the next flush and
// the message goes when one succeeds.
async function storage(browser, url) {
  const cases = [
    {
      name: "no IndexedDB",
      // And no crypto.subtle either: the core pack is checked by the page's own hash.
      setup: `Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
              Object.defineProperty(Crypto.prototype, "subtle", { get: () => undefined, configurable: true });`,
      says: /no IndexedDB/,
    },
    {
      name: "IndexedDB that will not open",
      setup: `IDBFactory.prototype.open = function () {
                const request = new EventTarget();
                Object.defineProperty(request, "error", { value: new DOMException("refused", "UnknownError") });
                setTimeout(() => { const e = new Event("error", { cancelable: true }); request.onerror && request.onerror(e); }, 10);
                return request;
              };`,
      says: /could not be opened \(UnknownError/,
    },
    {
      name: "IndexedDB full",
      setup: `const put = IDBObjectStore.prototype.put;
              IDBObjectStore.prototype.put = function (...a) {
                if (!sessionStorage.getItem("velmora-room")) throw new DOMException("no room", "QuotaExceededError");
                return put.apply(this, a);
              };`,
      says: null,
    },
  ];
  for (const c of cases) {
    await inOwnContext(browser, c.name, async (page, game) => {
      await page.send("Page.addScriptToEvaluateOnNewDocument", { source: c.setup });
      await page.send("Page.navigate", { url });
      let p = await game.claimReward();
      await game.until("the save tried", "velmora.saveIdle()", 5000);
      const said = await page.eval("velmora.storageNote()");
      if (c.says) {
        check(c.says.test(said) && /not be kept/.test(said), c.name + ": the game plays on and says progress will not be kept", said);
        return;
      }
      check(/could not be saved \(QuotaExceededError/.test(said) && /tried again/.test(said), c.name + ": a failed copy is told", said);
      // Room again: the next flush (the theme screen stores the theme it shows) copies it all.
      await page.eval(`sessionStorage.setItem("velmora-room", "1")`);
      await sleep(1500);
      await game.tapButton("Setting_Play_Button.webp");
      await game.waitFor("the theme screen", (p) => p.scene === "Theme_Screen", 8000);
      await game.until("the message gone", "velmora.storageNote() === '' && velmora.savesDone() > 0", 5000);
      const claimed = p.store["no_of_hint"];
      await game.reload();
      p = await game.waitFor("the menu after the reload", (p) => p.scene === "Main_Screen", 20000);
      check(p.store["no_of_hint"] === claimed, c.name + ": once there is room the next flush keeps what failed before, the message goes",
        "hints " + claimed + " after the reload: " + p.store["no_of_hint"]);
    });
  }
}

// A device too slow to draw 2 pixels per CSS pixel at 50 fps (?slowms=1: every frame counts as
// slow): the page steps its canvas down to 1.5 once, and the game's frame, its pictures' choice
// and its taps follow; the screen stays inside a notch's edges. The next visit starts at 1.5.
async function slowFrames(browser, url) {
  await inOwnContext(browser, "slow frames", async (page, game) => {
    const state = () => page.eval(`(() => {
        const c = document.getElementById("canvas");
        const r = c.getBoundingClientRect();
        return { css: [r.left, r.top, r.width, r.height], backing: [c.width, c.height], ratio: velmora.pixelRatio(), dense: velmora.dense(), probe: velmora.probe() };
      })()`);
    // The backing store is the CSS size times `ratio`, the game draws into all of it, and the
    // page fetches the dense pictures exactly when the engine reads them.
    const fits = (s, ratio) =>
      Math.abs(s.backing[0] - s.css[2] * ratio) <= 2 && Math.abs(s.backing[1] - s.css[3] * ratio) <= 2 &&
      Math.abs(s.probe.frame[0] - s.backing[0]) <= 1 && Math.abs(s.probe.frame[1] - s.backing[1]) <= 1 &&
      s.dense === s.probe.density > 1.3;
    const told = (s) => `css ${s.css.slice(2).join("x")}, backing ${s.backing.join("x")}, frame ${s.probe.frame}, density ${s.probe.density}, dense ${s.dense}, ${JSON.stringify(s.ratio)}`;
    await page.send("Page.navigate", { url: url + "?slowms=1" });
    await game.until("the game", "window.velmora && velmora.started()", 30000);
    const first = await state();
    check(fits(first, 2) && first.ratio.watching && !first.ratio.stepped, "slow frames: the canvas starts at 2 pixels per CSS pixel", told(first));
    await game.until("the step down", "velmora.pixelRatio().stepped", 10000);
    // SDL takes the resize in its next frame.
    await sleep(300);
    const stepped = await state();
    const design = (s) => s.probe.design.join("x");
    check(fits(stepped, 1.5) && design(stepped) === design(first) && !stepped.ratio.watching,
      "slow frames: the page steps down to 1.5 once, the game's frame follows", told(stepped));
    // The taps land where the game drew its button.
    await game.claimReward();
    check(true, "slow frames: a tap after the step claims the daily reward");
    await sleep(500);
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(args.out, "web_stepped.png"), Buffer.from(data, "base64"));
    const NOTCH = { top: 47, right: 0, bottom: 34, left: 0 };
    await page.send("Emulation.setSafeAreaInsetsOverride", { insets: NOTCH }).catch(() =>
      page.eval(`document.getElementById("safe").style.padding = "47px 0px 34px 0px"`));
    await page.eval("window.dispatchEvent(new Event('resize'))");
    await sleep(500);
    const notched = await state();
    const [left, top, width, height] = notched.css;
    check(fits(notched, 1.5) && top >= NOTCH.top && top + height <= PHONE.height - NOTCH.bottom + 0.5 && left >= 0 && left + width <= PHONE.width + 0.5,
      "slow frames: with a notch the screen stays inside its edges at 1.5", told(notched) + ` at ${left},${top}`);
    await page.eval("window.velmoraOldPage = true");
    await page.send("Page.navigate", { url });
    await game.until("the next visit", "!window.velmoraOldPage && window.velmora && velmora.started()", 30000);
    const again = await state();
    check(fits(again, 1.5) && again.ratio.remembered && !again.ratio.watching,
      "slow frames: the next visit starts at 1.5", told(again));
  });
}

// A lost WebGL context draws nothing again: the save is copied out at once and the page
// reloads into it when the browser gives the context back; the reloaded page draws.
async function lostContext(browser, url) {
  await inOwnContext(browser, "lost context", async (page, game) => {
    // The share of the screen that is not black, from a screenshot the page decodes.
    const lit = async () => {
      const { data } = await page.send("Page.captureScreenshot", { format: "png" });
      return page.eval(`(async () => {
          const img = await createImageBitmap(await (await fetch("data:image/png;base64,${data}")).blob());
          const g = new OffscreenCanvas(img.width, img.height).getContext("2d");
          g.drawImage(img, 0, 0);
          const d = g.getImageData(0, 0, img.width, img.height).data;
          let n = 0;
          for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 30) n++;
          return n / (img.width * img.height);
        })()`);
    };
    await page.send("Page.navigate", { url: url + "?maxdpr=2" });
    const claimed = (await game.claimReward()).store["no_of_hint"];
    await page.eval(`(() => {
        const c = document.getElementById("canvas");
        window.velmoraLose = (c.getContext("webgl2") || c.getContext("webgl")).getExtension("WEBGL_lose_context");
        window.velmoraOldPage = true;
        velmoraLose.loseContext();
      })()`);
    await game.until("the save copied after the loss", "velmora.saveIdle() && velmora.savesDone() > 0", 5000);
    const dark = await lit();
    await page.eval("velmoraLose.restoreContext()");
    await game.until("the reloaded page", "!window.velmoraOldPage && window.velmora && velmora.started()", 30000);
    const p = await game.waitFor("the menu after the reload", (p) => p.scene === "Main_Screen", 20000);
    await sleep(1500);
    const shown = await lit();
    check(dark < 0.05 && shown > 0.5 && p.store["no_of_hint"] === claimed,
      "lost context: the page reloads into the saved game when the context returns, and draws",
      `lit ${(100 * dark).toFixed(1)}% while lost, ${(100 * shown).toFixed(1)}% after; hints ${claimed} -> ${p.store["no_of_hint"]}`);
  });
}

let headlessDir = null;
function compareWithHeadless(page, steps) {
  headlessDir = mkdtempSync(join(tmpdir(), "velmora-headless-"));
  const script = join(headlessDir, "same_scenes.txt");
  let at = 0;
  const lines = [];
  for (const [t, line] of steps) {
    if (t > at) lines.push("wait " + (t - at).toFixed(3));
    at = Math.max(at, t);
    lines.push(line);
  }
  writeFileSync(script, lines.join("\n") + "\n");
  const r = spawnSync(args.program, ["--assets", args.assets, "--data-dir", headlessDir, "--headless",
    "--window", "1170x2532", "--script", script], { cwd: headlessDir, encoding: "utf8", timeout: 120000 });
  check(r.status === 0, "the headless build ran the same steps", (r.stderr || "").trim().slice(-300));
  for (const f of readdirSync(headlessDir)) if (f.endsWith(".png")) writeFileSync(join(args.out, f), readFileSync(join(headlessDir, f)));
  rmSync(headlessDir, { recursive: true, force: true });
}

// Both pictures decoded by the browser; the share of pixels that differ clearly.
async function compareShots(page, pairs) {
  for (const [web, headless] of pairs) {
    let a, b;
    try {
      a = readFileSync(join(args.out, web)).toString("base64");
      b = readFileSync(join(args.out, headless)).toString("base64");
    } catch (e) {
      check(false, "comparing " + web, e.message);
      continue;
    }
    const r = await page.eval(`(async () => {
        const load = async (b64) => {
          const img = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
          const c = new OffscreenCanvas(img.width, img.height);
          const g = c.getContext("2d");
          g.drawImage(img, 0, 0);
          return { w: img.width, h: img.height, d: g.getImageData(0, 0, img.width, img.height).data };
        };
        const a = await load(${JSON.stringify(a)}), b = await load(${JSON.stringify(b)});
        if (a.w !== b.w || a.h !== b.h) return { size: [a.w, a.h, b.w, b.h] };
        let off = 0, sum = 0;
        for (let i = 0; i < a.d.length; i += 4) {
          const d = Math.max(Math.abs(a.d[i] - b.d[i]), Math.abs(a.d[i + 1] - b.d[i + 1]), Math.abs(a.d[i + 2] - b.d[i + 2]));
          sum += d;
          if (d > 48) off++;
        }
        return { off: off / (a.w * a.h), mean: sum / (a.w * a.h) };
      })()`);
    if (r.size) {
      check(false, web + " has the headless picture's size", r.size.join("x"));
      continue;
    }
    figures["differs_" + web.replace(/\.png$/, "")] = +(100 * r.off).toFixed(2) + "%";
    check(r.off < 0.08, web + " matches " + headless, (100 * r.off).toFixed(2) + "% of pixels differ clearly, mean " + r.mean.toFixed(1));
  }
}

main()
  .catch((e) => {
    failures++;
    console.error("browser_test: " + (e.stack || e));
  })
  .finally(() => {
    if (work) rmSync(work, { recursive: true, force: true });
    figures.seconds = Math.round((Date.now() - started) / 1000);
    console.log("browser_test: figures " + JSON.stringify(figures));
    writeFileSync(join(args.out, "figures.json"), JSON.stringify(figures, null, 1) + "\n");
    console.log(failures ? "browser_test: " + failures + " check(s) failed" : "browser_test: all checks passed");
    process.exit(failures ? 1 : 0);
  });
