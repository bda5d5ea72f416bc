// What the browser test and the frame-rate benchmark share: the site served by web/serve.py
// from a copy they may damage, and a page of the game driven by touches where the game drew.
import { spawn, spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };

// web/serve.py on SITE; restartable on the same port (a service worker belongs to its origin).
// Keeps the requests it answered: [path, status].
export class Server {
  constructor(site) {
    this.site = site;
    this.port = 0;
    this.requests = [];
    this.child = null;
  }

  async start(site = this.site) {
    this.site = site;
    const child = spawn("/usr/bin/python3", [join(here, "..", "serve.py"), site, "--port", String(this.port)], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, VELMORA_SERVE_LOG: "1" },
    });
    this.child = child;
    let log = "";
    child.stderr.on("data", (d) => {
      log += d;
      let end;
      while ((end = log.indexOf("\n")) >= 0) {
        const m = /"GET (\S+) HTTP\/[\d.]+" (\d+)/.exec(log.slice(0, end));
        if (m) this.requests.push([m[1], Number(m[2])]);
        log = log.slice(end + 1);
      }
    });
    this.url = await new Promise((resolve, reject) => {
      let out = "";
      child.stdout.on("data", (d) => {
        out += d;
        const m = /(http:\/\/127\.0\.0\.1:(\d+)\/)/.exec(out);
        if (m) {
          this.port = Number(m[2]);
          resolve(m[1]);
        }
      });
      child.once("exit", (code) => reject(new Error("serve.py ended: " + code)));
      setTimeout(() => reject(new Error("serve.py printed no address")), 10000);
    });
    return this.url;
  }

  async stop() {
    if (!this.child || this.child.exitCode !== null || this.child.signalCode !== null) return;
    const gone = new Promise((r) => this.child.once("exit", r));
    this.child.kill();
    await gone;
  }

  // The answers to paths matching `pattern`, from the `since`th request on.
  answered(pattern, since = 0) {
    return this.requests.slice(since).filter(([path]) => pattern.test(path)).map(([, status]) => status);
  }
}

// A copy of SITE whose files can be taken away or damaged without touching SITE: hard links,
// and a file to change is replaced, never written through its link.
export function copySite(site, to) {
  const r = spawnSync("cp", ["-al", site, to]);
  if (r.status !== 0) throw new Error("cp -al " + site + ": " + r.stderr);
  return to;
}

export class GamePage {
  constructor(page, onFail) {
    this.page = page;
    this.onFail = onFail;
  }

  eval(expression) {
    return this.page.eval(expression);
  }

  probe() {
    return this.page.eval("window.velmora && velmora.started() ? velmora.probe() : null");
  }

  async waitFor(what, test, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const p = await this.probe().catch(() => null);
      if (p && test(p)) return p;
      if (Date.now() > until) {
        await this.onFail("waiting for " + what, p ? "scene " + p.scene + ", modal '" + p.modal + "'" : "no game");
        throw new Error("gave up waiting for " + what + "\n" + this.page.consoleLines.slice(-20).join("\n"));
      }
      await sleep(100);
    }
  }

  // Until a page expression is true.
  async until(what, expression, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.page.eval(expression).catch(() => null);
      if (v) return v;
      if (Date.now() > until) {
        await this.onFail("waiting for " + what, expression);
        throw new Error("gave up waiting for " + what + "\n" + this.page.consoleLines.slice(-20).join("\n"));
      }
      await sleep(100);
    }
  }

  // Reloads the page and waits for the new one's game (the old page answers until it goes).
  async reload() {
    await this.page.eval("window.velmoraOldPage = true");
    await this.page.send("Page.reload", {});
    await this.until("the reloaded page", "!window.velmoraOldPage && window.velmora && velmora.started()", 30000);
  }

  // Design points (y up from the bottom of the visible area) to CSS pixels of the page.
  async toPage(x, y) {
    const r = await this.page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");
    const p = await this.probe();
    return { x: r[0] + (x * r[2]) / p.design[0], y: r[1] + r[3] - (y * r[3]) / p.design[1] };
  }

  async touch(type, points) {
    await this.page.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  async tapAt(p) {
    await this.touch("touchStart", [p]);
    await sleep(60);
    await this.touch("touchEnd", []);
  }

  async tapDesign(x, y) {
    await this.tapAt(await this.toPage(x, y));
    return [x, y];
  }

  // Where a button is, once touches reach the game (a screen shuts them out while it animates,
  // longer in game time on a slow machine).
  async button(name) {
    const p = await this.waitFor("touches to reach the game", (p) => p.touch !== false, 10000);
    const b = p.buttons.find((b) => b[0] === name);
    if (!b) throw new Error("no '" + name + "' on " + p.scene + ": " + p.buttons.map((b) => b[0]).join(", "));
    return [b[1], b[2]];
  }

  async tapButton(name) {
    const [x, y] = await this.button(name);
    return this.tapDesign(x, y);
  }

  // A page element's centre, tapped.
  async tapElement(selector) {
    const c = await this.page.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await this.tapAt(c);
  }

  // Animation frames a second over `ms`.
  fps(ms = 3000) {
    return this.page.eval(`new Promise((resolve) => {
      let n = 0; const t0 = performance.now();
      const tick = (t) => { n++; if (t - t0 < ${ms}) requestAnimationFrame(tick); else resolve(1000 * (n - 1) / (t - t0)); };
      requestAnimationFrame(tick);
    })`);
  }

  // The daily reward on a first launch, claimed once its popup has settled (it takes taps
  // 4.5 s after the start); the hints after.
  async claimReward() {
    let p = await this.waitFor("the daily reward", (p) => p.buttons.some((b) => b[0] === "DailyReward_Claim_Button.webp"), 30000);
    const hints = Number(p.store["no_of_hint"] || 0);
    await this.page.eval("new Promise((r) => setTimeout(r, Math.max(0, 4500 - velmora.gameTime())))");
    await this.tapButton("DailyReward_Claim_Button.webp");
    p = await this.waitFor("the claimed reward", (p) => Number(p.store["no_of_hint"]) > hints, 8000);
    return p;
  }

  // Play to the first level of the first theme: Play, the theme's pictures, level 1 after its
  // entry overlay.
  async openFirstLevel() {
    await this.tapButton("Setting_Play_Button.webp");
    await this.waitFor("the theme screen", (p) => p.scene === "Theme_Screen" && !p.packWait && p.buttons.some((b) => b[0] === "Market_Velmora_LEVEL_BG_1.webp"), 30000);
    await sleep(1500);
    await this.tapButton("Market_Velmora_LEVEL_BG_1.webp");
    // Long on a loaded machine: the level decodes its pictures before it shows.
    return this.waitFor("the level", (p) => p.scene === "Spot_Diff" && p.objects.length === 10, 30000);
  }

  // Taps the objects where the game drew them, `pause` ms apart; returns when the last is found.
  async findObjects(pause = 900) {
    for (let found = 0; found < 10; found++) {
      const p = await this.waitFor("touches to reach the game", (p) => p.touch !== false, 10000);
      if (p.objects.length === 0 || p.scene !== "Spot_Diff") break;
      const [x, y] = p.objects[0];
      await this.tapDesign(x, y);
      await this.waitFor("object " + (found + 1) + " found", (q) => q.objects.length < p.objects.length || q.scene !== "Spot_Diff", 5000);
      if (found < 9) await sleep(pause);
    }
  }
}
