// The page around velmora.wasm: the portrait screen in any viewport, the packs of pictures, the
// saved game in IndexedDB, the browser's back button and the links the game asks to open.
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

  function showStatus(text, fraction) {
    statusBox.style.display = text ? "" : "none";
    statusText.textContent = text || "";
    statusBar.style.width = Math.round(100 * (fraction || 0)) + "%";
  }

  // --- The screen: portrait between 9:21 and 3:4, as large as fits, centred, bars around. The
  // shape is chosen once, from the first viewport: the game lays its screens out for one height,
  // so a later viewport (rotation, an address bar) scales the same screen to fit, never cuts it.
  const kNarrowest = 9 / 21;
  const kWidest = 3 / 4;
  let aspect = 0;
  function fitCanvas() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    if (!aspect) aspect = Math.min(Math.max(vw / vh, kNarrowest), kWidest);
    let w = vw;
    let h = Math.round(vw / aspect);
    if (h > vh) {
      h = vh;
      w = Math.round(vh * aspect);
    }
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    canvas.style.left = Math.floor((vw - w) / 2) + "px";
    canvas.style.top = Math.floor((vh - h) / 2) + "px";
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

  // --- Packs: b"VPK1", index length, JSON index [[name, size], ...], the bytes in order.
  async function fetchPack(url, bytes, onProgress) {
    const response = await fetch(url, { cache: "force-cache" });
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    const total = Number(response.headers.get("Content-Length")) || bytes;
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      onProgress(Math.min(got / total, 1));
    }
    const data = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) {
      data.set(c, at);
      at += c.length;
    }
    return data;
  }

  function unpack(data, dir) {
    const magic = String.fromCharCode(data[0], data[1], data[2], data[3]);
    if (magic !== "VPK1") throw new Error("not a pack");
    const headLength = new DataView(data.buffer).getUint32(4, true);
    const index = JSON.parse(new TextDecoder().decode(data.subarray(8, 8 + headLength)));
    let at = 8 + headLength;
    for (const [name, size] of index) {
      Module.FS.writeFile(dir + "/" + name, data.subarray(at, at + size), { canOwn: false });
      at += size;
    }
    if (at !== data.length) throw new Error("pack length does not match its index");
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
  const packDone = (id) => !!(packState[id] && packState[id].done);

  const packState = {}; // id -> {progress, done}
  function startPack(id) {
    const pack = packById(id);
    if (!pack || packState[id]) return;
    const state = (packState[id] = { progress: 0, done: false });
    const t0 = performance.now();
    fetchPack(pack.url, pack.bytes, (f) => (state.progress = f))
      .then((data) => {
        unpack(data, "/assets");
        state.done = true;
        state.progress = 1;
        console.log("velmora: pack " + id + " in " + Math.round(performance.now() - t0) + " ms");
      })
      .catch((e) => {
        // The screen waiting for it asked once: try again a little later (a phone's network
        // comes and goes), and say so meanwhile.
        console.error("velmora: pack " + id + ": " + e);
        delete packState[id];
        showNote("The pictures did not arrive; trying again…");
        setTimeout(() => startPack(id), 3000);
      });
  }

  // --- The saved game: /save is IndexedDB. Every committed flush asks for a copy; copies do
  // not overlap, and requests during one make one more afterwards.
  let syncing = false;
  let syncAgain = false;
  let syncsDone = 0;
  function syncSave() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error("velmora: saving to IndexedDB failed: " + err);
      else syncsDone++;
      if (syncAgain) {
        syncAgain = false;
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
  let startedAt = 0;
  var Module = (window.Module = {
    canvas,
    preRun: [
      () => {
        Module.FS.mkdir("/save");
        Module.FS.mount(Module.IDBFS, {}, "/save");
        Module.addRunDependency("save");
        Module.FS.syncfs(true, (err) => {
          if (err) console.error("velmora: reading the saved game failed: " + err);
          Module.removeRunDependency("save");
        });
      },
      () => {
        Module.FS.mkdir("/assets");
        Module.addRunDependency("core");
        showStatus("Loading…", 0);
        fetchPack(site.core.url, site.core.bytes, (f) => showStatus("Loading…", f))
          .then((data) => {
            unpack(data, "/assets");
            showStatus("");
            Module.removeRunDependency("core");
          })
          .catch((e) => showStatus("Could not load the game (" + e.message + "). Reload to try again."));
      },
    ],
    postRun: [
      () => {
        started = true;
        startedAt = performance.now();
      },
    ],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    velmoraPacks: {
      ready: (name) => {
        const id = packOf(name);
        if (!id || !site.packs[id]) return true;
        const copies = densePack(id);
        return packDone(id) && (!copies || packDone(copies));
      },
      request: (name) => {
        const id = packOf(name);
        if (!id) return;
        startPack(id);
        const copies = densePack(id);
        if (copies) startPack(copies);
      },
      progress: (name) => {
        const id = packOf(name);
        if (!id || !site.packs[id]) return 1;
        const of = (p) => (packState[p] ? packState[p].progress : 0);
        const copies = densePack(id);
        return copies ? (of(id) + of(copies)) / 2 : of(id);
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
    velmoraFailed: (reason) => showStatus("Velmora cannot start: " + reason),
  });

  // For the tests: the game's state, the host calls and the save copies.
  window.velmora = {
    probe: () => JSON.parse(Module.UTF8ToString(Module._velmora_probe())),
    hostCalls: () => hostCalls.slice(),
    note: () => (note.style.display === "none" ? "" : note.textContent),
    saveIdle: () => !syncing && !syncAgain,
    savesDone: () => syncsDone,
    packs: () => JSON.parse(JSON.stringify(packState)),
    started: () => started,
    // Milliseconds since the game started.
    gameTime: () => performance.now() - startedAt,
  };
})();
