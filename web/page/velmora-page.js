// The page around velmora.wasm: the portrait screen in any viewport, sound after the first touch,
// the packs of pictures, the saved game in IndexedDB, the service worker that keeps the site for
// offline play, the browser's back button and the links the game asks to open.
"use strict";

// The links the game's buttons open (a store page, the share sheet); where one is empty the page
// says what a phone would open instead.
const VELMORA_LINKS = {
  moreGames: "",
  shareApp: "",
  Game_1_clicked: "",
  Game_2_clicked: "",
  Game_3_clicked: "",
  Game_4_clicked: "",
  rate: "",
};
const VELMORA_LINK_STAND_INS = {
  moreGames: "A phone would open the store page with more games",
  shareApp: "A phone would open its share sheet to recommend the game",
  Game_1_clicked: "A phone would open promoted game 1 in the store",
  Game_2_clicked: "A phone would open promoted game 2 in the store",
  Game_3_clicked: "A phone would open promoted game 3 in the store",
  Game_4_clicked: "A phone would open promoted game 4 in the store",
  rate: "A phone would open the store page to rate the game",
};

(function () {
  const canvas = document.getElementById("canvas");
  const statusBox = document.getElementById("status");
  const statusText = document.getElementById("status-text");
  const statusBar = document.querySelector("#bar > div");
  const site = window.VELMORA_SITE;
  const query = new URLSearchParams(location.search);

  function showStatus(text, fraction) {
    statusBox.style.display = text ? "" : "none";
    statusText.textContent = text || "";
    // Left as it was when the box goes: the tests read how far it came.
    if (text) statusBar.style.width = Math.round(100 * (fraction || 0)) + "%";
  }

  // --- Dense screens: the canvas's backing store has at most 2 device pixels per CSS pixel, and
  // 1.5 on a device that cannot draw that many at 50 frames a second. Past 2 the eye sees little
  // more, and a 1170x2532 backing store ran at 20 fps in software GL on two cores (2 ran at 33-38,
  // 1.5 at 55-59). A phone with a real GPU keeps 2; the page watches its own frames while the
  // game animates and steps down once when the typical frame stays slower than 50 fps for two
  // seconds. The step is kept for this program on this device (a new program, which may draw
  // faster, is watched again), so a later visit starts where the last one ended. SDL sizes the
  // canvas by devicePixelRatio, read on every resize, so the cap lives there; the pictures'
  // dense copies are chosen by the same capped ratio. ?maxdpr=N fixes the cap (for measuring),
  // ?slowms=N counts frames slower than N ms as slow (for the tests).
  const kSharpRatio = 2;
  const kLightRatio = 1.5;
  const kRatioKey = "velmora-pixel-ratio";
  const fixedRatio = Number(query.get("maxdpr")) > 0 ? Number(query.get("maxdpr")) : 0;
  const programId = site.program ? site.program.hash || String(site.program.bytes) : "";
  function rememberedRatio() {
    try {
      const kept = JSON.parse(localStorage.getItem(kRatioKey));
      return kept && kept.program === programId && kept.ratio > 0 ? kept.ratio : 0;
    } catch (e) {
      // No storage, or not ours: watch again.
      return 0;
    }
  }
  const remembered = fixedRatio ? 0 : rememberedRatio();
  const ratio = { cap: fixedRatio || remembered || kSharpRatio, remembered: remembered > 0, stepped: null, watching: false };
  const nativeRatio =
    Object.getOwnPropertyDescriptor(window, "devicePixelRatio") ||
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), "devicePixelRatio");
  const deviceRatio = () => (nativeRatio && nativeRatio.get ? nativeRatio.get.call(window) : 1) || 1;
  if (nativeRatio && nativeRatio.get)
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true,
      get: () => Math.min(deviceRatio(), ratio.cap),
    });

  // The frames are watched in windows of two seconds; a gap of more than a quarter second is the
  // game loading or the tab hidden, not drawing, and starts the window again. The median frame
  // decides, so the odd long frame of a screen that opens does not.
  const kWindowMs = 2000;
  const kStallMs = 250;
  const kSlowMs = Number(query.get("slowms")) > 0 ? Number(query.get("slowms")) : 1000 / 50;
  function watchFrames() {
    if (fixedRatio || ratio.cap <= kLightRatio || deviceRatio() <= kLightRatio) return;
    ratio.watching = true;
    let last = 0;
    let frames = [];
    let spanned = 0;
    const tick = (t) => {
      // A game that has closed draws nothing to measure.
      if (quit) {
        ratio.watching = false;
        return;
      }
      const dt = last ? t - last : 0;
      last = t;
      if (dt > kStallMs || document.visibilityState !== "visible") {
        frames = [];
        spanned = 0;
      } else if (dt > 0) {
        frames.push(dt);
        spanned += dt;
      }
      if (spanned >= kWindowMs) {
        frames.sort((a, b) => a - b);
        const median = frames[frames.length >> 1];
        if (median > kSlowMs) {
          stepDown(median);
          return;
        }
        frames = [];
        spanned = 0;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }
  function stepDown(medianMs) {
    ratio.watching = false;
    ratio.cap = kLightRatio;
    ratio.stepped = { atMs: performance.now() - startedAt, medianMs };
    console.log("velmora: frames of " + medianMs.toFixed(1) + " ms at a pixel ratio of " + kSharpRatio + "; now " + kLightRatio);
    try {
      localStorage.setItem(kRatioKey, JSON.stringify({ ratio: kLightRatio, program: programId }));
    } catch (e) {
      // Not kept: the next visit watches again.
    }
    // SDL reads the ratio again on a resize: the canvas's backing store, then the game's frame.
    window.dispatchEvent(new Event("resize"));
  }

  // --- Sound: a browser starts an AudioContext suspended until the player touches the page, and
  // only some events count as that touch (touchend, pointerup, click, keydown; not touchstart).
  // Every context the program makes is resumed on each of them until it runs, and again after
  // the browser suspends it (a phone call on iOS).
  const audioContexts = [];
  const kActivations = ["touchend", "pointerup", "click", "keydown"];
  let listening = false;
  function resumeAudio() {
    let waiting = false;
    for (const ctx of audioContexts)
      if (ctx.state !== "running" && ctx.state !== "closed") {
        waiting = true;
        ctx.resume().catch(() => {});
      }
    if (!waiting) listenForActivation(false);
  }
  function listenForActivation(on) {
    if (on === listening) return;
    listening = on;
    for (const type of kActivations)
      if (on) document.addEventListener(type, resumeAudio, { capture: true, passive: true });
      else document.removeEventListener(type, resumeAudio, { capture: true });
  }
  for (const name of ["AudioContext", "webkitAudioContext"]) {
    const Native = window[name];
    if (typeof Native !== "function") continue;
    window[name] = class extends Native {
      constructor(...options) {
        super(...options);
        audioContexts.push(this);
        this.addEventListener("statechange", () => {
          if (this.state !== "running" && this.state !== "closed") listenForActivation(true);
        });
        if (this.state !== "running") listenForActivation(true);
      }
    };
  }

  // --- The screen: portrait between 9:21 and 3:4, as large as fits inside the safe area (clear
  // of a notch and rounded corners), centred, bars around. The shape is chosen once, from the
  // first viewport: the game lays its screens out for one height, so a later viewport (rotation,
  // an address bar) scales the same screen to fit, never cuts it. A phone held sideways gets a
  // note to turn it upright over the small portrait screen.
  const kNarrowest = 9 / 21;
  const kWidest = 3 / 4;
  const safe = document.getElementById("safe");
  const turn = document.getElementById("turn");
  const coarse = window.matchMedia ? window.matchMedia("(pointer: coarse)") : { matches: false };
  let aspect = 0;
  function insets() {
    const s = getComputedStyle(safe);
    const px = (v) => parseFloat(v) || 0;
    return { top: px(s.paddingTop), right: px(s.paddingRight), bottom: px(s.paddingBottom), left: px(s.paddingLeft) };
  }
  function fitCanvas() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const inset = insets();
    const aw = Math.max(vw - inset.left - inset.right, 1);
    const ah = Math.max(vh - inset.top - inset.bottom, 1);
    if (!aspect) aspect = Math.min(Math.max(aw / ah, kNarrowest), kWidest);
    let w = aw;
    let h = Math.round(aw / aspect);
    if (h > ah) {
      h = ah;
      w = Math.round(ah * aspect);
    }
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    canvas.style.left = Math.floor(inset.left + (aw - w) / 2) + "px";
    canvas.style.top = Math.floor(inset.top + (ah - h) / 2) + "px";
    // A phone on its side: wider than tall, with a phone's short side.
    turn.style.display = coarse.matches && vw > vh && vh <= 500 ? "" : "none";
  }
  fitCanvas();
  // Registered before the program's own resize handler, so SDL reads the new size.
  window.addEventListener("resize", fitCanvas);
  // An address bar that slides away may resize only the visual viewport: tell SDL as well.
  if (window.visualViewport) {
    let last = window.innerWidth + "x" + window.innerHeight;
    window.visualViewport.addEventListener("resize", () => {
      const now = window.innerWidth + "x" + window.innerHeight;
      if (now !== last) {
        last = now;
        window.dispatchEvent(new Event("resize"));
      }
    });
  }

  // --- Fetching with a count of the bytes as they arrive (after any Content-Encoding, so the
  // totals are the files' own sizes), failing on a non-OK answer.
  async function fetchCounted(url, cache, onBytes) {
    const response = await fetch(url, { cache });
    if (!response.ok) throw new Error("HTTP " + response.status);
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      onBytes(got);
    }
    const data = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) {
      data.set(c, at);
      at += c.length;
    }
    return data;
  }

  // The hash a pack's name carries: "theme-01.0123456789ab.pack".
  async function checkHash(url, data) {
    const m = /\.([0-9a-f]{12})\.pack$/.exec(url);
    if (!m) return;
    let hex;
    if (self.crypto && crypto.subtle) {
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
      hex = Array.from(digest.subarray(0, 6), (b) => b.toString(16).padStart(2, "0")).join("");
    } else {
      hex = self.velmoraSha256(data).slice(0, 12);
    }
    if (hex !== m[1]) throw new Error("damaged (its bytes do not match its name)");
  }

  // --- Packs: b"VPK1", index length, JSON index [[name, size], ...], the bytes in order. Read
  // whole and checked before any file is written.
  function unpack(data, dir) {
    if (data.length < 8) throw new Error("not a pack");
    const magic = String.fromCharCode(data[0], data[1], data[2], data[3]);
    if (magic !== "VPK1") throw new Error("not a pack");
    const headLength = new DataView(data.buffer, data.byteOffset).getUint32(4, true);
    if (8 + headLength > data.length) throw new Error("pack index cut short");
    const index = JSON.parse(new TextDecoder().decode(data.subarray(8, 8 + headLength)));
    let at = 8 + headLength;
    for (const [, size] of index) at += size;
    if (at !== data.length) throw new Error("pack length does not match its index");
    at = 8 + headLength;
    for (const [name, size] of index) {
      Module.FS.writeFile(dir + "/" + name, data.subarray(at, at + size), { canOwn: false });
      at += size;
    }
  }

  // Which pack holds a file (packs.js says, by prefix and level); null for the core pack.
  function packOf(name) {
    const m = /^(.*Velmora_LEVEL_BG_)(\d+)(_OBJECTS_\d+)?(@2x)?\.webp$/.exec(name);
    if (!m) return null;
    const level = Number(m[2]);
    for (const [id, p] of Object.entries(site.packs))
      if (p.prefix === m[1] && level >= p.levels[0] && level <= p.levels[1]) return id;
    return null;
  }

  // A dense screen (more device pixels per design point than about 1.3, as the engine counts
  // them) also fetches the copies at twice the resolution, which the engine then picks.
  const dense = () => ((canvas.clientWidth || 0) * (window.devicePixelRatio || 1)) / 768 > 1.3;
  const densePack = (id) => (site.densePacks && site.densePacks[id] && dense() ? id + "@2x" : null);
  const packById = (id) =>
    site.packs[id] || (id.endsWith("@2x") && site.densePacks && site.densePacks[id.slice(0, -3)]);

  // A failed try waits 1, 2, 4, 8 then 15 s before the next; the network coming back (the
  // browser's "online") tries at once.
  const backoffMs = (failures) => Math.min(1000 * 2 ** (failures - 1), 15000);
  const offline = () => navigator.onLine === false;

  // A theme's pack is fetched while a screen asks for it: the game asks every frame it waits
  // (ready, progress), so a pack nobody asked about for a while has lost its screen and its
  // retries stop; the next ask starts again at once.
  const kForgottenMs = 500;
  const packState = {}; // id -> {progress, done, fetching, failures, error, timer, askedAt, reload}
  const packNote = document.getElementById("pack-note");
  const packNoteText = packNote.querySelector("span");
  packNote.querySelector("button").addEventListener("click", () => {
    if (!started) return;
    for (const s of Object.values(packState)) s.askedAt = 0;
    updatePackNote();
    Module._velmora_menu();
  });
  function stateOf(id) {
    return (packState[id] ||= { progress: 0, done: false, fetching: false, failures: 0, error: "", timer: 0, askedAt: 0, reload: false });
  }
  function askPack(id) {
    const state = stateOf(id);
    state.askedAt = performance.now();
    if (!state.done && !state.fetching && !state.timer) fetchThemePack(id);
    return state;
  }
  function fetchThemePack(id) {
    const pack = packById(id);
    const state = stateOf(id);
    state.fetching = true;
    const t0 = performance.now();
    // After a failure the browser's copy may be the bad one: past it to the server.
    fetchCounted(pack.url, state.reload ? "reload" : "default", (got) => (state.progress = Math.min(got / pack.bytes, 1)))
      .then(async (data) => {
        await checkHash(pack.url, data);
        unpack(data, "/assets");
        Object.assign(state, { done: true, fetching: false, progress: 1, failures: 0, error: "" });
        console.log("velmora: pack " + id + " in " + Math.round(performance.now() - t0) + " ms");
        keepOffline();
        updatePackNote();
      })
      .catch((e) => {
        console.error("velmora: pack " + id + ": " + e.message);
        Object.assign(state, { fetching: false, progress: 0, reload: true, error: e.message });
        state.failures++;
        state.timer = setTimeout(() => retryPack(id), backoffMs(state.failures));
        updatePackNote();
      });
  }
  function retryPack(id) {
    const state = stateOf(id);
    state.timer = 0;
    if (performance.now() - state.askedAt > kForgottenMs) {
      state.failures = 0;
      updatePackNote();
      return;
    }
    fetchThemePack(id);
  }
  // What the player sees while a pack the screen waits for keeps failing: why, and a way back.
  function updatePackNote() {
    const now = performance.now();
    let failing = false;
    for (const [id, s] of Object.entries(packState)) {
      if (s.failures > 0 && !s.done && now - s.askedAt <= kForgottenMs) failing = true;
      else if (s.timer && now - s.askedAt > kForgottenMs) {
        // Left behind: no more tries until a screen asks again.
        clearTimeout(s.timer);
        s.timer = 0;
        s.failures = 0;
      }
    }
    packNoteText.textContent = offline()
      ? "You are offline. The pictures will come when the network is back."
      : "The pictures did not arrive; trying again…";
    packNote.style.display = failing ? "" : "none";
  }
  setInterval(updatePackNote, 500);
  window.addEventListener("online", () => {
    for (const [id, s] of Object.entries(packState))
      if (s.timer) {
        clearTimeout(s.timer);
        s.timer = 0;
        fetchThemePack(id);
      }
    updatePackNote();
  });
  window.addEventListener("offline", updatePackNote);

  // --- The core pack and the program, before the game starts; the bar counts both. They are
  // tried until they arrive: the loading screen is the only one there is.
  const loading = { core: 0, program: 0 };
  const loadingTotal = site.core.bytes + (site.program ? site.program.bytes : 0);
  function showLoading(text) {
    showStatus(text || "Loading…", Math.min((loading.core + loading.program) / loadingTotal, 1));
  }
  function untilItArrives(what, attempt) {
    return new Promise((resolve) => {
      let failures = 0;
      const tryOnce = () =>
        attempt(failures > 0).then(resolve, (e) => {
          failures++;
          console.error("velmora: " + what + ": " + e.message);
          showLoading(
            offline()
              ? "You are offline. Velmora will load when the network is back."
              : "Could not load the game (" + what + ": " + e.message + "). Trying again…",
          );
          const timer = setTimeout(tryOnce, backoffMs(failures));
          window.addEventListener("online", () => {
            clearTimeout(timer);
            tryOnce();
          }, { once: true });
        });
      tryOnce();
    });
  }

  // --- The saved game: /save holds the store's files, copied to IndexedDB after every
  // committed flush and when the page is hidden, in the layout the game has always used there
  // (database "/save", store FILE_DATA keyed by path: {timestamp, mode, contents}). When the
  // browser has no IndexedDB or it cannot be opened, the game plays on in memory and says so;
  // an older save it could not read is never written over. A copy that fails is said as well
  // and tried again at the next flush; the message goes when a copy succeeds.
  const kSaveDir = "/save";
  const kSaveStore = "FILE_DATA";
  const storageNote = document.getElementById("storage");
  const save = { db: null, kept: new Map(), busy: false, again: false, done: 0, problem: "" };
  function tellStorage(problem) {
    save.problem = problem;
    storageNote.textContent = problem;
    storageNote.style.display = problem ? "" : "none";
  }
  function openSaveDb() {
    return new Promise((resolve, reject) => {
      let idb = null;
      try {
        idb = window.indexedDB;
      } catch (e) {
        // A browser may throw when storage is switched off.
      }
      if (!idb) {
        reject(new Error("this browser offers no IndexedDB"));
        return;
      }
      let request;
      try {
        request = idb.open(kSaveDir, 21);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        const files = db.objectStoreNames.contains(kSaveStore)
          ? request.transaction.objectStore(kSaveStore)
          : db.createObjectStore(kSaveStore);
        if (!files.indexNames.contains("timestamp")) files.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = (e) => {
        e.preventDefault();
        reject(request.error || new Error("IndexedDB would not open"));
      };
      request.onblocked = () => reject(new Error("IndexedDB is held by another tab"));
    });
  }
  const failure = (e) => (e && (e.name && e.name !== "Error" ? e.name + ": " : "") + e.message) || String(e);
  function settled(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new Error("the copy was stopped"));
      transaction.onerror = (e) => e.preventDefault();
    });
  }
  // The kept files, read whole before any is written.
  async function readSave() {
    const db = await openSaveDb();
    const transaction = db.transaction([kSaveStore], "readonly");
    const entries = [];
    transaction.objectStore(kSaveStore).openCursor().onsuccess = (e) => {
      const cursor = e.target.result;
      if (!cursor) return;
      entries.push([String(cursor.key), cursor.value]);
      cursor.continue();
    };
    await settled(transaction);
    return { db, entries };
  }
  function restoreSave({ db, entries }) {
    // Folders before the files in them.
    entries.sort((a, b) => (a[0] < b[0] ? -1 : 1));
    for (const [path, entry] of entries) {
      if (!path.startsWith(kSaveDir + "/")) continue;
      if (Module.FS.isDir(entry.mode)) Module.FS.mkdirTree(path);
      else Module.FS.writeFile(path, entry.contents, { canOwn: false });
      const time = entry.timestamp.getTime();
      Module.FS.utime(path, time, time);
      save.kept.set(path, time);
    }
    save.db = db;
  }
  // Every file and folder under /save with its change time.
  function saveFiles() {
    const found = new Map();
    const walk = (dir) => {
      for (const name of Module.FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const path = dir + "/" + name;
        const stat = Module.FS.stat(path);
        found.set(path, stat);
        if (Module.FS.isDir(stat.mode)) walk(path);
      }
    };
    walk(kSaveDir);
    return found;
  }
  async function copySave() {
    const files = saveFiles();
    const changed = [...files].filter(([path, stat]) => save.kept.get(path) !== stat.mtime.getTime());
    const gone = [...save.kept.keys()].filter((path) => !files.has(path));
    if (changed.length || gone.length) {
      const transaction = save.db.transaction([kSaveStore], "readwrite");
      const done = settled(transaction);
      const store = transaction.objectStore(kSaveStore);
      try {
        for (const [path, stat] of changed) {
          const entry = { timestamp: stat.mtime, mode: stat.mode };
          if (!Module.FS.isDir(stat.mode)) entry.contents = Module.FS.readFile(path);
          store.put(entry, path);
        }
        for (const path of gone) store.delete(path);
      } catch (e) {
        try {
          transaction.abort();
        } catch (ignored) {
          // Already ended.
        }
        done.catch(() => {});
        throw e;
      }
      await done;
      for (const [path, stat] of changed) save.kept.set(path, stat.mtime.getTime());
      for (const path of gone) save.kept.delete(path);
    }
  }
  // Copies do not overlap; asks during one make one more afterwards.
  function syncSave() {
    if (!save.db) return;
    if (save.busy) {
      save.again = true;
      return;
    }
    save.busy = true;
    copySave().then(
      () => {
        save.done++;
        if (save.problem) tellStorage("");
      },
      (e) => {
        console.error("velmora: saving to IndexedDB failed: " + failure(e));
        tellStorage("Your progress could not be saved (" + failure(e) + "). It will be tried again.");
      },
    ).finally(() => {
      save.busy = false;
      if (save.again) {
        save.again = false;
        syncSave();
      }
    });
  }
  function pageHidden() {
    if (!started) return;
    Module._velmora_page_hidden();
    syncSave();
  }
  document.addEventListener("visibilitychange", () => {
    // After SDL's own listener has queued its "hidden" event.
    if (document.visibilityState === "hidden") setTimeout(pageHidden, 0);
  });
  window.addEventListener("pagehide", pageHidden);

  // --- A lost WebGL context (a GPU reset, or a phone taking memory back from a page behind
  // others) leaves SDL drawing into nothing: the game plays on behind a black screen for good.
  // The save is copied out at once; the browser gives a context back only when the loss is
  // prevented, and then the page reloads into the saved game.
  let contextLost = false;
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    if (contextLost) return;
    contextLost = true;
    console.warn("velmora: the WebGL context was lost; the game reloads when it comes back");
    pageHidden();
  });
  canvas.addEventListener("webglcontextrestored", () => {
    const reload = () => (save.busy || save.again ? setTimeout(reload, 50) : location.reload());
    reload();
  });

  // --- Offline: the service worker keeps the page, the program and the packs (a browser allows
  // one only on https:// or this computer's own address). Packs fetched before it took over
  // are named to it.
  function keepOffline() {
    const worker = navigator.serviceWorker && navigator.serviceWorker.controller;
    if (!worker) return;
    const urls = [site.core.url];
    for (const [id, s] of Object.entries(packState)) if (s.done) urls.push(packById(id).url);
    worker.postMessage({ velmoraKeep: urls });
  }
  function startServiceWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext || query.has("nosw")) return;
    navigator.serviceWorker.addEventListener("controllerchange", keepOffline);
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("velmora: no offline copy: " + e.message));
  }

  // --- The browser's back button is the phone's back key: one entry of our own stays on top.
  history.replaceState({ velmora: "base" }, "");
  history.pushState({ velmora: "game" }, "");
  window.addEventListener("popstate", () => {
    if (quit) return;
    history.pushState({ velmora: "game" }, "");
    if (started) Module._velmora_back();
  });

  // --- Links and the calls the game makes to its host (kept for the tests).
  const hostCalls = [];
  let quit = false;
  const note = document.getElementById("note");
  let noteTimer = 0;
  function showNote(text) {
    note.textContent = text;
    note.style.display = "";
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => (note.style.display = "none"), 2000);
  }
  function openLink(name) {
    const url = VELMORA_LINKS[name];
    if (!url) {
      showNote(VELMORA_LINK_STAND_INS[name]);
      return false;
    }
    if (name === "shareApp" && navigator.share) {
      navigator.share({ title: document.title, url }).catch(() => {});
      return true;
    }
    window.open(url, "_blank", "noopener");
    return true;
  }

  let started = false;
  let failed = false;
  let startedAt = 0;
  var Module = (window.Module = {
    canvas,
    preRun: [
      () => {
        Module.FS.mkdir(kSaveDir);
        Module.addRunDependency("save");
        let late = false;
        // A browser that neither opens nor refuses would hold the game back for good.
        const guard = setTimeout(() => {
          late = true;
          tellStorage("Your saved game could not be opened (IndexedDB does not answer). This time the game plays on, but progress will not be kept. Reload to try again.");
          Module.removeRunDependency("save");
        }, 10000);
        readSave().then(
          (kept) => {
            // Too late: the game runs on without it, and never writes over it.
            if (late) return;
            clearTimeout(guard);
            restoreSave(kept);
            Module.removeRunDependency("save");
          },
          (e) => {
            if (late) return;
            clearTimeout(guard);
            console.error("velmora: reading the saved game failed: " + failure(e));
            tellStorage(
              !window.indexedDB
                ? "This browser keeps no saved games (no IndexedDB): the game plays on, but progress will not be kept."
                : "Your saved game could not be opened (" + failure(e) + "). This time the game plays on, but progress will not be kept. Reload to try again.",
            );
            Module.removeRunDependency("save");
          },
        );
      },
      () => {
        Module.FS.mkdir("/assets");
        Module.addRunDependency("core");
        showLoading();
        untilItArrives("core pack", (again) =>
          fetchCounted(site.core.url, again ? "reload" : "default", (got) => {
            loading.core = got;
            showLoading();
          }).then(async (data) => {
            await checkHash(site.core.url, data);
            unpack(data, "/assets");
          }),
        ).then(() => {
          loading.core = site.core.bytes;
          showLoading();
          Module.removeRunDependency("core");
        });
      },
    ],
    // The program, counted into the bar as it arrives, compiled while it streams in.
    instantiateWasm: (imports, receive) => {
      untilItArrives("program", async (again) => {
        const response = await fetch(site.program ? site.program.url : "velmora.wasm", { cache: again ? "reload" : "default" });
        if (!response.ok) throw new Error("HTTP " + response.status);
        loading.program = 0;
        const reader = response.body.getReader();
        const counted = new ReadableStream({
          async pull(controller) {
            const { done, value } = await reader.read();
            if (done) {
              controller.close();
              return;
            }
            loading.program += value.length;
            showLoading();
            controller.enqueue(value);
          },
        });
        const streamed = new Response(counted, { headers: { "Content-Type": "application/wasm" } });
        return WebAssembly.instantiateStreaming
          ? WebAssembly.instantiateStreaming(streamed, imports)
          : WebAssembly.instantiate(await streamed.arrayBuffer(), imports);
      }).then((result) => receive(result.instance, result.module));
      return {};
    },
    postRun: [
      () => {
        started = true;
        startedAt = performance.now();
        if (!failed) showStatus("");
        watchFrames();
        startServiceWorker();
      },
    ],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    velmoraPacks: {
      ready: (name) => {
        const id = packOf(name);
        if (!id || !site.packs[id]) return true;
        const copies = densePack(id);
        // Both asked every time: a screen that waits keeps both alive.
        const done = askPack(id).done;
        return (!copies || askPack(copies).done) && done;
      },
      request: (name) => {
        const id = packOf(name);
        if (!id || !site.packs[id]) return;
        askPack(id);
        const copies = densePack(id);
        if (copies) askPack(copies);
      },
      progress: (name) => {
        const id = packOf(name);
        if (!id || !site.packs[id]) return 1;
        const copies = densePack(id);
        return copies ? (askPack(id).progress + askPack(copies).progress) / 2 : askPack(id).progress;
      },
    },
    velmoraSaveChanged: syncSave,
    velmoraHostCall: (method, argument) => {
      hostCalls.push([method, argument]);
      if (hostCalls.length > 1000) hostCalls.splice(0, 500);
      if (method in VELMORA_LINKS) openLink(method);
    },
    velmoraQuit: () => {
      quit = true;
      syncSave();
      showStatus("Velmora has closed. Reload the page to play again.");
      canvas.style.display = "none";
      // Back out of the page when it was opened from somewhere; a tab of its own stays.
      if (history.length > 2) history.go(-2);
    },
    velmoraFailed: (reason) => {
      failed = true;
      showStatus("Velmora cannot start: " + reason);
    },
  });

  // For the tests: the game's state, the host calls, the save copies, the notes and the sound.
  window.velmora = {
    probe: () => JSON.parse(Module.UTF8ToString(Module._velmora_probe())),
    hostCalls: () => hostCalls.slice(),
    note: () => (note.style.display === "none" ? "" : note.textContent),
    packNote: () => (packNote.style.display === "none" ? "" : packNoteText.textContent),
    storageNote: () => (storageNote.style.display === "none" ? "" : storageNote.textContent),
    turnNote: () => turn.style.display !== "none",
    // The backing store's cap: {cap, remembered, stepped: {atMs, medianMs} or null, watching}.
    pixelRatio: () => JSON.parse(JSON.stringify(ratio)),
    dense: () => dense(),
    saveIdle: () => !save.busy && !save.again,
    savesDone: () => save.done,
    packs: () => JSON.parse(JSON.stringify(packState)),
    audio: () => audioContexts.map((c) => c.state),
    started: () => started,
    // Milliseconds since the game started.
    gameTime: () => performance.now() - startedAt,
  };
})();
