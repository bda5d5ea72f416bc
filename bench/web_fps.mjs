// Frames a second of the web build on a dense phone screen (390x844 CSS pixels at a device pixel
// ratio of 3, headless Chromium drawing WebGL in software) for each cap on the canvas's pixel
// ratio: in play (level 1 after its entry overlay) and in the celebration after the last find.
// One run compares the caps with each other; pin it to the cores to measure
// (taskset -c 0,1 node bench/web_fps.mjs --site build-web/site).
//
//   node bench/web_fps.mjs --site DIR [--caps 1,1.5,2,3] [--runs 1]
import { Browser } from "../web/test/cdp.mjs";
import { GamePage, Server, sleep, PHONE } from "../web/test/game_page.mjs";

const args = { caps: "1,1.5,2,3", runs: "1" };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!args.site) {
  console.error("web_fps: --site is missing");
  process.exit(2);
}
const caps = args.caps.split(",").map(Number);

async function measure(browser, url, cap) {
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
    await page.send("Page.navigate", { url: url + "?nosw&maxdpr=" + cap });
    await game.claimReward();
    await sleep(2500);
    await game.openFirstLevel();
    await sleep(8000);
    const canvas = await page.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]");
    const play = await game.fps(3000);
    await game.findObjects();
    const celebration = await game.fps(2000);
    return { canvas: canvas.join("x"), play, celebration };
  } finally {
    await browser.send("Target.disposeBrowserContext", { browserContextId });
  }
}

const server = new Server(args.site);
const url = await server.start();
const browser = await Browser.launch(process.env.VELMORA_CHROMIUM || "/usr/bin/chromium");
try {
  console.log("cap   canvas      play fps  celebration fps");
  for (let run = 0; run < Number(args.runs); run++)
    for (const cap of caps) {
      const r = await measure(browser, url, cap);
      console.log(`${String(cap).padEnd(5)} ${r.canvas.padEnd(11)} ${r.play.toFixed(1).padStart(8)}  ${r.celebration.toFixed(1).padStart(15)}`);
    }
} finally {
  await browser.close();
  await server.stop();
}
