// The web build in headless Chromium on a phone's viewport (390x844 CSS pixels at a device pixel
// ratio of 3, touch): launch and the daily reward, Play, a theme's pack arriving, a level played
// by taps, a pinch that zooms, a hint, the rewarded video's Skip, a reload that keeps the saved
// game, the back button as the phone's back key, and landscape and desktop viewports. Screens
// are compared with the headless desktop build's pictures of the same scenes.
//
//   node web/test/browser_test.mjs --site DIR --program build/desktop/velmora --assets DIR --out DIR
//
// Prints the budgets it measured (wasm size, first menu frame, pack sizes, frame rate; times are
// reported, never asserted) and exits 1 when a check failed.
import { spawn, spawnSync } from "node:child_process";
import { readFileSync, statSync, writeFileSync, mkdirSync, mkdtempSync, rmSync, readdirSync } from "node:fs";
import { join, dirname, resolve } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { Browser } from "./cdp.mjs";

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
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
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

// --- The server (the one ./play --web uses) on a free port.
async function startServer() {
  const server = spawn("/usr/bin/python3", [join(here, "..", "serve.py"), args.site, "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.once("exit", (code) => reject(new Error("serve.py ended: " + code)));
    setTimeout(() => reject(new Error("serve.py printed no address")), 10000);
  });
  return { server, url };
}

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };

async function main() {
  const { server, url } = await startServer();
  const browser = await Browser.launch(process.env.VELMORA_CHROMIUM || "/usr/bin/chromium");
  try {
    await run(browser, url);
  } finally {
    await browser.close();
    server.kill();
  }
}

async function run(browser, url) {
  const page = await browser.newPage();
  await page.send("Runtime.enable");
  await page.send("Page.enable");
  await page.send("Network.enable");
  await page.send("Emulation.setDeviceMetricsOverride", PHONE);
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });

  const probe = () => page.eval("window.velmora && velmora.started() ? velmora.probe() : null");
  async function waitFor(what, test, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const p = await probe().catch(() => null);
      if (p && test(p)) return p;
      if (Date.now() > until) {
        check(false, "waiting for " + what, p ? "scene " + p.scene + ", modal '" + p.modal + "'" : "no game");
        throw new Error("gave up waiting for " + what + "\n" + page.consoleLines.slice(-20).join("\n"));
      }
      await sleep(100);
    }
  }
  // Design points (y up from the bottom of the visible area) to CSS pixels of the page.
  async function toPage(x, y) {
    const r = await page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");
    const p = await probe();
    return { x: r[0] + (x * r[2]) / p.design[0], y: r[1] + r[3] - (y * r[3]) / p.design[1] };
  }
  async function touch(type, points) {
    await page.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async function tapDesign(x, y) {
    const p = await toPage(x, y);
    await touch("touchStart", [p]);
    await sleep(60);
    await touch("touchEnd", []);
    return [x, y];
  }
  async function button(name) {
    const p = await probe();
    const b = p.buttons.find((b) => b[0] === name);
    if (!b) throw new Error("no '" + name + "' on " + p.scene + ": " + p.buttons.map((b) => b[0]).join(", "));
    return [b[1], b[2]];
  }
  async function tapButton(name) {
    const [x, y] = await button(name);
    return tapDesign(x, y);
  }
  async function screenshot(name) {
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    writeFileSync(join(args.out, name), Buffer.from(data, "base64"));
    return data;
  }
  const store = (p, key) => p.store[key];

  // --- Launch: the first menu frame, the daily reward.
  const wasm = statSync(join(args.site, "velmora.wasm")).size;
  figures.wasmMB = +(wasm / 1e6).toFixed(2);
  const site = JSON.parse(readFileSync(join(args.site, "packs.js"), "utf8").replace(/^var VELMORA_SITE = /, "").replace(/;\s*$/, ""));
  figures.corePackMB = +(site.core.bytes / 1e6).toFixed(2);
  figures.largestThemePackMB = +(Math.max(...Object.entries(site.packs).filter(([id]) => id.startsWith("theme-")).map(([, p]) => p.bytes)) / 1e6).toFixed(2);
  figures.largestPackMB = +(Math.max(...Object.values(site.packs).map((p) => p.bytes)) / 1e6).toFixed(2);
  check(wasm < 4e6, "wasm under 4 MB", figures.wasmMB + " MB");
  check(figures.largestThemePackMB < 3, "every theme pack under 3 MB", "largest " + figures.largestThemePackMB + " MB");

  await page.send("Page.navigate", { url });
  const menuAt = await page.eval(`new Promise((resolve) => {
      const tick = () => {
        if (window.velmora && velmora.started() && velmora.probe().scene === "Main_Screen") resolve(performance.now());
        else requestAnimationFrame(tick);
      };
      tick();
    })`);
  figures.firstMenuFrameS = +(menuAt / 1000).toFixed(2);
  log("     first frame of the menu " + figures.firstMenuFrameS + " s after the page load (budget 3 s)");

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
  const hintsUnclaimed = Number(store(p, "no_of_hint") || 0);
  const claimedAt = await tapAndNote("DailyReward_Claim_Button.webp");
  p = await waitFor("the claimed reward", (p) => Number(store(p, "no_of_hint")) > hintsUnclaimed, 8000);
  check(true, "the reward is claimed", "hints " + hintsUnclaimed + " -> " + store(p, "no_of_hint"));
  await shot("menu", claimedAt + 2.5);

  // --- Play: the theme screen, its pack, level 1.
  // The first request for theme 1's pack fails, as on a phone losing its network: the page
  // tries again and the theme screen waits with its bar meanwhile.
  await page.send("Fetch.enable", { patterns: [{ urlPattern: "*/packs/theme-01.*" }] });
  let packRequests = 0;
  browser.on((m) => {
    if (m.sessionId !== page.sessionId || m.method !== "Fetch.requestPaused") return;
    const requestId = m.params.requestId;
    if (packRequests++ === 0) page.send("Fetch.failRequest", { requestId, errorReason: "ConnectionReset" }).catch(() => {});
    else page.send("Fetch.continueRequest", { requestId }).catch(() => {});
  });
  await tapAndNote("Setting_Play_Button.webp");
  p = await waitFor("the theme screen", (p) => p.scene === "Theme_Screen", 8000);
  p = await waitFor("the bar over the list", (p) => p.packWait, 3000);
  const retryNote = await page.eval("velmora.note()");
  p = await waitFor("the theme's pictures", (p) => p.scene === "Theme_Screen" && !p.packWait, 30000);
  await page.send("Fetch.disable");
  const packs = await page.eval("velmora.packs()");
  check(packs["theme-01"] && packs["theme-01"].done && packRequests === 2,
    "theme 1's pack arrived on the second try, the bar showing meanwhile", packRequests + " requests, note '" + retryNote + "'");
  const packLine = page.consoleLines.find((l) => /pack theme-01 in/.test(l));
  if (packLine) figures.themePackMs = Number(/in (\d+) ms/.exec(packLine)[1]);
  await sleep(2000);
  const enteredAt = await tapAndNote("Market_Velmora_LEVEL_BG_1.webp");
  p = await waitFor("the level", (p) => p.scene === "Spot_Diff" && p.objects.length === 10, 10000);
  // After the entry overlay.
  await shot("level", enteredAt + 8);

  // --- Frame rate in play.
  const fps = await page.eval(`new Promise((resolve) => {
      let n = 0; const t0 = performance.now();
      const tick = (t) => { n++; if (t - t0 < 3000) requestAnimationFrame(tick); else resolve(1000 * (n - 1) / (t - t0)); };
      requestAnimationFrame(tick);
    })`);
  figures.playFps = +fps.toFixed(1);
  log("     " + figures.playFps + " frames a second in play (budget 60)");

  // --- A two-finger pinch zooms the picture; pinching back returns it.
  p = await probe();
  const zoomBefore = p.zoom;
  const c = await toPage(p.design[0] / 2, p.design[1] / 2);
  const fingers = (d) => [{ x: c.x - d, y: c.y }, { x: c.x + d, y: c.y }];
  await touch("touchStart", fingers(40));
  for (let d = 40; d <= 140; d += 10) {
    await sleep(20);
    await touch("touchMove", fingers(d));
  }
  await touch("touchEnd", []);
  await sleep(500);
  p = await probe();
  check(p.zoom > zoomBefore * 1.2, "a pinch zooms in", zoomBefore + " -> " + p.zoom);
  await touch("touchStart", fingers(140));
  for (let d = 140; d >= 20; d -= 10) {
    await sleep(20);
    await touch("touchMove", fingers(d));
  }
  await touch("touchEnd", []);
  await sleep(500);
  p = await probe();
  check(p.zoom <= zoomBefore * 1.01, "pinching back zooms out", "" + p.zoom);

  // --- A hint costs one.
  const hintsBefore = Number(store(p, "no_of_hint"));
  await tapDesign(p.hint[0], p.hint[1]);
  p = await waitFor("the hint to be spent", (p) => Number(store(p, "no_of_hint")) === hintsBefore - 1, 5000);
  check(true, "a hint costs one", hintsBefore + " -> " + store(p, "no_of_hint"));
  await sleep(1500);

  // --- The ten objects, tapped where the game drew them.
  for (let found = 0; found < 10; found++) {
    p = await probe();
    if (p.objects.length === 0) break;
    const [x, y] = p.objects[0];
    await tapDesign(x, y);
    await waitFor("object " + (found + 1) + " found", (q) => q.objects.length < p.objects.length || q.scene !== "Spot_Diff", 5000);
    await sleep(900);
  }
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

  // --- A reload keeps the hints and the progress.
  const kept = { hints: store(p, "no_of_hint"), level2: store(p, "Market_level_open[2]") };
  await page.eval("new Promise((r) => { const t = () => velmora.saveIdle() ? r() : setTimeout(t, 50); t(); })");
  await page.send("Page.reload", {});
  p = await waitFor("the menu after the reload", (p) => p.scene === "Main_Screen", 20000);
  check(store(p, "no_of_hint") === kept.hints && store(p, "Market_level_open[2]") === kept.level2,
    "a reload keeps hints and progress", JSON.stringify(kept));
  const cached = page.events.filter((e) => e.method === "Network.responseReceived" && /\/packs\//.test(e.params.response.url) &&
    (e.params.response.fromDiskCache || e.params.response.fromMemoryCache)).length;
  check(cached > 0, "the packs come from the browser's cache after the reload", cached + " from cache");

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

  // --- Other viewports: the running scene refits, portrait between 9:21 and 3:4, never cut:
  // the screen keeps the shape it started with and scales to the new viewport.
  const phoneDesign = (await probe()).design;
  for (const [name, m] of [
    ["landscape phone", { width: 844, height: 390, deviceScaleFactor: 3, mobile: true }],
    ["desktop window", { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false }],
    ["tall phone", { width: 360, height: 900, deviceScaleFactor: 2, mobile: true }],
    ["phone again", PHONE],
  ]) {
    await page.send("Emulation.setDeviceMetricsOverride", m);
    await sleep(800);
    const r = await page.eval("(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height, c.width, c.height]; })()");
    p = await probe();
    const aspect = r[2] / r[3];
    const inside = r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= m.width + 0.5 && r[1] + r[3] <= m.height + 0.5;
    const centred = Math.abs(r[0] - (m.width - r[2] - r[0])) <= 1 && Math.abs(r[1] - (m.height - r[3] - r[1])) <= 1;
    // SDL takes the pixel ratio once, at start: the phone's stays sharp.
    const sharp = m.deviceScaleFactor !== PHONE.deviceScaleFactor || Math.abs(r[4] - r[2] * m.deviceScaleFactor) <= 2;
    const refit = Math.abs(p.design[1] / p.design[0] - r[3] / r[2]) < 0.01 && Math.abs(p.design[1] - phoneDesign[1]) <= 2;
    check(aspect >= 9 / 21 - 0.005 && aspect <= 3 / 4 + 0.005 && inside && centred && sharp && refit,
      name + ": a centred portrait screen the scene fits",
      `${m.width}x${m.height}: canvas ${r[2]}x${r[3]} at ${r[0]},${r[1]}, ${r[4]}x${r[5]} px, design ${p.design}`);
    if (name === "landscape phone") await screenshot("web_landscape.png");
  }

  // --- The same scenes in the headless build, compared.
  compareWithHeadless(page, headless);
  await compareShots(page, [["web_reward.png", "headless_reward.png"], ["web_menu.png", "headless_menu.png"], ["web_level.png", "headless_level.png"]]);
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
    figures.seconds = Math.round((Date.now() - started) / 1000);
    console.log("browser_test: figures " + JSON.stringify(figures));
    writeFileSync(join(args.out, "figures.json"), JSON.stringify(figures, null, 1) + "\n");
    console.log(failures ? "browser_test: " + failures + " check(s) failed" : "browser_test: all checks passed");
    process.exit(failures ? 1 : 0);
  });
