// Frames a second of the web build on a dense phone screen (390x844 CSS pixels at a device pixel
// ratio of 3, headless Chromium drawing WebGL in software): in play (level 1 after its entry
// overlay) and in the celebration after the last find, for each way of sizing the canvas's
// backing store. A number is a fixed cap on its pixel ratio (?maxdpr=N); "auto" is the page's
// own choice on a first visit (it starts at 2 and steps down once when frames are slow), and its
// line says where the canvas was and when the page stepped. One run compares the ways with each
// other, interleaved; pin it to the cores to measure:
//
//   taskset -c 0,1 node bench/web_fps.mjs --site build-web/site --ways 3,2,auto --runs 3
//
// A way may carry more of the page's query after a "&" (2&nosw), to try a change of the page.
import { Browser } from "../web/test/cdp.mjs";
import { GamePage, Server, sleep, PHONE } from "../web/test/game_page.mjs";

const args = { ways: "3,2,auto", runs: "1" };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!args.site) {
  console.error("web_fps: --site is missing");
  process.exit(2);
}
const ways = args.ways.split(",");

function queryOf(way) {
  const [cap, ...more] = way.split("&");
  return "?nosw" + (cap === "auto" ? "" : "&maxdpr=" + cap) + more.map((m) => "&" + m).join("");
}

const canvasSize = "[document.getElementById('canvas').width, document.getElementById('canvas').height].join('x')";

async function measure(browser, url, way) {
  const { browserContextId } = await browser.send("Target.createBrowserContext");
  const page = await browser.newPage(browserContextId);
  try {
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    // A tab behind another gets no animation frames.
    await page.send("Page.bringToFront");
    await page.send("Emulation.setDeviceMetricsOverride", PHONE);
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    const game = new GamePage(page, (what, detail) => console.error("web_fps: " + what + " " + detail));
    await page.send("Page.navigate", { url: url + queryOf(way) });
    await game.claimReward();
    await sleep(2500);
    await game.openFirstLevel();
    await sleep(8000);
    const playCanvas = await page.eval(canvasSize);
    const play = await game.fps(3000);
    await game.findObjects();
    const celebration = await game.fps(2000);
    const celebrationCanvas = await page.eval(canvasSize);
    const ratio = await page.eval("velmora.pixelRatio ? velmora.pixelRatio() : null");
    return { playCanvas, play, celebrationCanvas, celebration, ratio };
  } finally {
    await browser.send("Target.disposeBrowserContext", { browserContextId });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const server = new Server(args.site);
const url = await server.start();
const browser = await Browser.launch(process.env.VELMORA_CHROMIUM || "/usr/bin/chromium");
const results = new Map(ways.map((w) => [w, []]));
try {
  console.log("way    canvas in play  play fps  celebration fps  the page's ratio");
  for (let run = 0; run < Number(args.runs); run++)
    for (const way of ways) {
      const r = await measure(browser, url, way);
      results.get(way).push(r);
      const stepped = r.ratio && r.ratio.stepped ? `stepped to ${r.ratio.cap} at ${(r.ratio.stepped.atMs / 1000).toFixed(1)} s (median frame ${r.ratio.stepped.medianMs.toFixed(1)} ms)` : r.ratio ? "cap " + r.ratio.cap : "";
      const canvas = r.playCanvas === r.celebrationCanvas ? r.playCanvas : r.playCanvas + " then " + r.celebrationCanvas;
      console.log(`${way.padEnd(6)} ${canvas.padEnd(15)} ${r.play.toFixed(1).padStart(8)}  ${r.celebration.toFixed(1).padStart(15)}  ${stepped}`);
    }
  if (Number(args.runs) > 1) {
    console.log("median of " + args.runs + " runs:");
    for (const [way, rs] of results)
      console.log(`${way.padEnd(6)} play ${median(rs.map((r) => r.play)).toFixed(1)}  celebration ${median(rs.map((r) => r.celebration)).toFixed(1)}`);
  }
} finally {
  await browser.close();
  await server.stop();
}
